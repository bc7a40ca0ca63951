#!/usr/bin/python3
"""Checks the Windows build's PE files: each module (sorvane, draskel) exports
ext_main alone, carries its entry point and its two resources with the
exact bytes, every binary needs nothing but system DLLs and OvroAPI.dll, and
each keeps its debug sections and symbols in a separate file.

Usage: check_pe.py --module sorvane.ovx64 [--module draskel.ovx64 ...]
                   --api OvroAPI.dll --host ovro-host.exe
                   --properties objectproperties.json --version 1.0.0
Prints one line per check and exits 1 when any check fails."""

import argparse
import os
import re
import struct
import sys

import pefile

# The object-properties JSON, spelled out here rather than read from the
# resources folder, so that a file whose line ends were converted fails.
OBJECT_PROPERTIES = b'{\r\n  "k38factoryexternal" : "yes"\r\n}\r\n'
OBJECT_PROPERTIES_NAME = "K38OBJECTPROPERTIES"
LANGUAGE_EN_US = 1033
CODEPAGE_UNICODE = 1200

def version_strings(class_name):
    """The version resource's strings of the module of a class; None is
    filled with the version text."""
    return [
        ("FileDescription", "Ovro (64-bit)"),
        ("FileVersion", None),
        ("InternalName", class_name),
        ("OriginalFilename", class_name + ".ovx64"),
        ("ProductName", "Ovro"),
        ("ProductVersion", None),
    ]

VS_FFI_SIGNATURE = 0xFEEF04BD
VS_FFI_STRUCVERSION = 0x00010000
VS_FFI_FILEFLAGSMASK = 0x3F
VOS_NT_WINDOWS32 = 0x00040004
VFT_DLL = 2

IMAGE_FILE_MACHINE_AMD64 = 0x8664
IMAGE_FILE_DLL = 0x2000

# The Windows system DLLs that the C and C++ runtimes build on. Anything
# else (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll, ...) would
# have to ship beside the module.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ucrtbase.dll", "ntdll.dll"}
SYSTEM_DLL_PATTERN = re.compile(r"api-ms-win-[a-z0-9-]+\.dll")


class Checks:
    def __init__(self):
        self.failed = 0
        self.passed = 0

    def expect(self, condition, what, detail=""):
        if condition:
            self.passed += 1
            print(f"ok    {what}")
        else:
            self.failed += 1
            print(f"FAIL  {what}" + (f": {detail}" if detail else ""))


def utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def version_node(key, value=b"", value_length=0, text=False, children=()):
    """One node of a VS_VERSIONINFO tree: length, value length, type, key,
    value and children, each part aligned on 32 bits. The length counts
    everything but the padding after the last child."""
    body = pad4(struct.pack("<HHH", 0, value_length, 1 if text else 0) + utf16z(key))
    body += value
    for child in children:
        body = pad4(body) + child
    return struct.pack("<H", len(body)) + body[2:]


def string_node(key, value):
    encoded = utf16z(value)
    return version_node(key, encoded, len(encoded) // 2, text=True)


def expected_version_resource(version, class_name):
    """The version resource as the module must carry it."""
    major, minor, patch, build = version
    fixed = struct.pack("<13I", VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, (major << 16) | minor,
                        (patch << 16) | build, (major << 16) | minor, (patch << 16) | build,
                        VS_FFI_FILEFLAGSMASK, 0, VOS_NT_WINDOWS32, VFT_DLL, 0, 0, 0)
    text = ".".join(str(part) for part in version)
    strings = [string_node(key, value if value is not None else text)
               for key, value in version_strings(class_name)]
    table = version_node(f"{LANGUAGE_EN_US:04X}{CODEPAGE_UNICODE:04X}", text=True,
                         children=strings)
    string_info = version_node("StringFileInfo", text=True, children=[table])
    translation = version_node("Translation", struct.pack("<HH", LANGUAGE_EN_US,
                                                          CODEPAGE_UNICODE), 4)
    var_info = version_node("VarFileInfo", text=True, children=[translation])
    return version_node("VS_VERSION_INFO", fixed, len(fixed), children=[string_info, var_info])


def resource_entries(pe):
    """(type, name, language) -> bytes for every resource of the file."""
    entries = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return entries
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        type_key = str(type_entry.name) if type_entry.name is not None else type_entry.id
        for name_entry in type_entry.directory.entries:
            name_key = str(name_entry.name) if name_entry.name is not None else name_entry.id
            for language_entry in name_entry.directory.entries:
                data = language_entry.data.struct
                entries[(type_key, name_key, language_entry.id)] = pe.get_data(
                    data.OffsetToData, data.Size)
    return entries


def imports(pe):
    """DLL name (lower case) -> list of imported names."""
    table = {}
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        names = [symbol.name.decode() if symbol.name else f"#{symbol.ordinal}"
                 for symbol in entry.imports]
        table[entry.dll.decode().lower()] = names
    return table


def exports(pe):
    if not hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        return []
    return [symbol.name.decode() if symbol.name else f"#{symbol.ordinal}"
            for symbol in pe.DIRECTORY_ENTRY_EXPORT.symbols]


def check_dependencies(checks, label, pe, allowed_extra):
    extra = {dll.lower() for dll in allowed_extra}
    foreign = sorted(dll for dll in imports(pe)
                     if dll not in SYSTEM_DLLS and dll not in extra
                     and not SYSTEM_DLL_PATTERN.fullmatch(dll))
    checks.expect(not foreign, f"{label} needs only system DLLs"
                  + (f" and {', '.join(sorted(allowed_extra))}" if allowed_extra else ""),
                  f"also imports {', '.join(foreign)}")


def check_pe64(checks, label, pe, dll):
    checks.expect(pe.FILE_HEADER.Machine == IMAGE_FILE_MACHINE_AMD64
                  and pe.OPTIONAL_HEADER.Magic == pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS,
                  f"{label} is a 64-bit PE32+ file for x86-64")
    is_dll = bool(pe.FILE_HEADER.Characteristics & IMAGE_FILE_DLL)
    checks.expect(is_dll == dll, f"{label} is {'a DLL' if dll else 'a program'}")


def check_module(checks, label, module, api, properties_file, version):
    class_name = label.removesuffix(".ovx64")
    check_pe64(checks, label, module, dll=True)

    exported = exports(module)
    checks.expect(exported == ["ext_main"], f"{label} exports ext_main alone",
                  f"exports {exported}")

    module_imports = imports(module)
    check_dependencies(checks, label, module, {"OvroAPI.dll"})
    from_api = module_imports.get("ovroapi.dll", [])
    checks.expect(bool(from_api), f"{label} imports the host operations from OvroAPI.dll",
                  f"imports from {sorted(module_imports)}")
    if from_api:
        missing = sorted(set(from_api) - set(exports(api)))
        checks.expect(not missing, f"OvroAPI.dll exports every operation that {label} imports",
                      f"missing {missing}")

    checks.expect(module.OPTIONAL_HEADER.AddressOfEntryPoint != 0, f"{label} has an entry point")
    checks.expect("DisableThreadLibraryCalls" in module_imports.get("kernel32.dll", []),
                  f"{label} turns thread notifications off (imports DisableThreadLibraryCalls)")

    resources = resource_entries(module)
    properties_key = (OBJECT_PROPERTIES_NAME, OBJECT_PROPERTIES_NAME, LANGUAGE_EN_US)
    checks.expect(resources.get(properties_key) == OBJECT_PROPERTIES,
                  f"{label} carries {OBJECT_PROPERTIES_NAME} (language 1033) with the exact bytes",
                  f"found {resources.get(properties_key)!r} among {sorted(map(str, resources))}")
    with open(properties_file, "rb") as source:
        checks.expect(source.read() == OBJECT_PROPERTIES,
                      f"{properties_file} holds the three CR LF lines")

    version_key = (pefile.RESOURCE_TYPE["RT_VERSION"], 1, LANGUAGE_EN_US)
    expected = expected_version_resource(version, class_name)
    found = resources.get(version_key)
    checks.expect(found == expected,
                  f"{label} carries the version resource (language 1033) with the exact bytes",
                  f"found {found!r}, expected {expected!r}")
    strings = {}
    for info in getattr(module, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    wanted = {key: value if value is not None else ".".join(map(str, version))
              for key, value in version_strings(class_name)}
    checks.expect(strings == wanted, f"{label} version strings read back as given",
                  f"read {strings}")

    checks.expect(set(resources) == {properties_key, version_key},
                  f"{label} carries no other resource", f"has {sorted(map(str, resources))}")


def section_names(pe):
    """Names longer than eight bytes are stored as "/OFFSET" into the COFF
    string table, which follows the symbol table (empty or not)."""
    data = pe.__data__
    strings = pe.FILE_HEADER.PointerToSymbolTable + 18 * pe.FILE_HEADER.NumberOfSymbols
    names = []
    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode(errors="replace")
        if name.startswith("/") and name[1:].isdigit() and strings:
            start = strings + int(name[1:])
            name = data[start:data.find(b"\0", start)].decode(errors="replace")
        names.append(name)
    return names


def check_debug_split(checks, label, pe, path):
    """The shipped file carries neither DWARF sections nor a symbol table,
    only a link to the file beside it that keeps both."""
    names = section_names(pe)
    debug = [name for name in names if name.startswith(".debug")]
    checks.expect(not debug, f"{label} carries no debug sections", f"has {debug}")
    checks.expect(pe.FILE_HEADER.NumberOfSymbols == 0, f"{label} carries no symbol table",
                  f"{pe.FILE_HEADER.NumberOfSymbols} symbols")
    checks.expect(".gnu_debuglink" in names, f"{label} links to its debug file", f"has {names}")
    debug_path = os.path.join(os.path.dirname(path), ".debug", os.path.basename(path) + ".debug")
    kept = section_names(pefile.PE(debug_path)) if os.path.exists(debug_path) else []
    checks.expect(".debug_info" in kept, f"{debug_path} keeps the debug sections",
                  f"has {kept}" if kept else "missing")


def parse_version(text):
    parts = [int(part) for part in text.split(".")]
    if not 1 <= len(parts) <= 4 or any(part > 0xFFFF for part in parts):
        raise argparse.ArgumentTypeError(f"not a version: {text}")
    return tuple(parts + [0] * (4 - len(parts)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module", required=True, action="append")
    parser.add_argument("--api", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--properties", required=True)
    parser.add_argument("--version", required=True, type=parse_version)
    arguments = parser.parse_args()

    checks = Checks()
    api = pefile.PE(arguments.api)
    host = pefile.PE(arguments.host)

    for path in arguments.module:
        label = os.path.basename(path)
        module = pefile.PE(path)
        check_module(checks, label, module, api, arguments.properties, arguments.version)
        check_debug_split(checks, label, module, path)
    for label, pe, path in (("OvroAPI.dll", api, arguments.api),
                            ("ovro-host.exe", host, arguments.host)):
        check_debug_split(checks, label, pe, path)

    check_pe64(checks, "OvroAPI.dll", api, dll=True)
    check_dependencies(checks, "OvroAPI.dll", api, set())
    check_pe64(checks, "ovro-host.exe", host, dll=False)
    check_dependencies(checks, "ovro-host.exe", host, {"OvroAPI.dll"})

    print(f"pe: {checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
