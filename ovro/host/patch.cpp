// Running script statements against OvroAPI: creating, wiring and deleting
// boxes, sending messages along patch cords, registering and saving
// dictionaries, and printing the lists that reach the printer.
#include "patch.h"

#include "allocation_failures.h"
#include "atom_values.h"
#include "dictionary_file.h"
#include "format.h"
#include "json_dictionary.h"
#include "json_dictionary_writer.h"
#include "registered_dictionary.h"
#include "script.h"
#include "script_error.h"
#include "sorvane_input.h"
#include "sorvane_notes.h"
#include "still_running.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <new>
#include <ostream>
#include <span>
#include <system_error>

namespace {

#ifdef _WIN32
constexpr const char *module_extension = ".ovx64";
#else
constexpr const char *module_extension = ".so";
#endif

using Words = std::vector<std::string_view>;

void require_words(const Words &words, size_t count, const char *usage) {
  if (words.size() < count) {
    throw ScriptError(std::string("missing words; usage: ") + usage);
  }
}

void forbid_more_words(const Words &words, size_t count, const char *usage) {
  if (words.size() > count) {
    throw ScriptError(std::string("too many words; usage: ") + usage);
  }
}

struct DictionaryRelease {
  void operator()(ovro_dictionary *dictionary) const { dictobj_release(dictionary); }
};

ovro_symbol *box_namespace() { return common_symbols_gettable()->s_box; }

// A class name names a module file in the module folder and nothing else:
// no separator, drive or parent folder may lead the path elsewhere.
void require_plain_class_name(std::string_view name) {
  const size_t separator = name.find_first_of("/\\:");
  std::string held;
  if (separator != std::string_view::npos) {
    held = {'"', name[separator], '"'};
  } else if (name.find("..") != std::string_view::npos) {
    held = "\"..\"";
  } else if (name.find('\0') != std::string_view::npos) {
    held = "a NUL character";
  } else {
    return;
  }
  throw ScriptError("class name " + in_quotes(name) + " is not a plain name: it holds " + held);
}

// Every outlet index named by the words, or all of them for "all".
std::vector<int64_t> outlet_indices(const BoxRecord &record,
                                    std::span<const std::string_view> words) {
  const auto count = static_cast<int64_t>(record.outlets.size());
  std::vector<int64_t> indices;
  for (std::string_view word : words) {
    if (word == "all") {
      for (int64_t i = 0; i < count; ++i) {
        indices.push_back(i);
      }
      continue;
    }
    const Value value = parse_word(word);
    const auto *index = std::get_if<int64_t>(&value);
    if (index == nullptr) {
      throw ScriptError(in_quotes(word) + " is not an outlet index or \"all\"");
    }
    if (*index < 0 || *index >= count) {
      throw ScriptError("box " + in_quotes(record.name) + " has no outlet " + std::string(word) +
                        " (it has " + std::to_string(count) + ")");
    }
    indices.push_back(*index);
  }
  return indices;
}

// How many lists each outlet of the box has sent so far.
std::vector<int64_t> send_counts(const BoxRecord &record) {
  std::vector<int64_t> counts;
  for (size_t i = 0; i < record.outlets.size(); ++i) {
    counts.push_back(ovro_outlet_send_count(ovro_outlet_get(record.box, static_cast<int64_t>(i))));
  }
  return counts;
}

// A snapshot of the registered dictionary that the message's first atom
// names, if it names one.
std::shared_ptr<const DictionaryEntries> dictionary_named(int64_t argc, const ovro_atom *argv) {
  if (argc < 1 || argv == nullptr || argv[0].type != OVRO_T_SYMBOL || argv[0].value.s == nullptr) {
    return nullptr;
  }
  std::optional<DictionaryEntries> entries = registered_dictionary(argv[0].value.s->name);
  return entries ? std::make_shared<const DictionaryEntries>(std::move(*entries)) : nullptr;
}

// A message as text: "dictionary bp", "list 1 0 0 0 0".
std::string message_text(ovro_symbol *selector, int64_t argc, const ovro_atom *argv) {
  std::string text = selector != nullptr ? selector->name : "list";
  for (int64_t i = 0; i < argc; ++i) {
    text += ' ';
    text += format_value(from_atom(argv[i]));
  }
  return text;
}

// A path of a script statement: relative ones start in the script's folder
// (the current folder for -e lines and stdin), so that a script finds its
// files from anywhere.
std::filesystem::path script_path(std::string_view word, const ScriptOrigin &origin) {
  std::filesystem::path path(word);
  return path.is_relative() ? origin.base_folder / path : path;
}

std::string join_words(std::span<const std::string_view> words, std::string joined) {
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      joined += ' ';
    }
    joined += words[i];
  }
  return joined;
}

} // namespace

Patch::Patch(PatchOptions options, std::ostream &out, std::ostream &err)
    : options_(std::move(options)), out_(out), err_(err),
      previous_new_handler_(count_allocation_failures()) {
  ovro_console_set_handler(&Patch::on_console, this);
  if (options_.notes && options_.still_running_after.count() > 0) {
    try {
      still_running_ =
          std::make_unique<StillRunning>(err_, err_mutex_, options_.still_running_after);
    } catch (const std::exception &) {
      // No thread (no memory, no resources): the lines run without notes.
    }
  }
}

Patch::~Patch() {
  finish();
  ovro_console_set_handler(nullptr, nullptr);
  std::set_new_handler(previous_new_handler_);
}

void Patch::run_stream(std::istream &in, const ScriptOrigin &origin) {
  std::string line;
  for (int64_t line_number = 1;; ++line_number) {
    const LineRead status = read_script_line(in, line, max_script_line_bytes);
    if (status == LineRead::end) {
      return;
    }
    if (status != LineRead::line) {
      // The rest of the script cannot be read: what ran stays done.
      report_unreadable(origin, line_number, line_read_failure(status, max_script_line_bytes));
      return;
    }
    // An editor's UTF-8 byte-order mark is no part of the first statement.
    std::string_view text = line;
    if (line_number == 1 && text.starts_with(utf8_byte_order_mark)) {
      text.remove_prefix(utf8_byte_order_mark.size());
    }
    run_line(text, origin, line_number);
  }
}

void Patch::report_lost_list() noexcept {
  // Without memory the output cannot be complete; the run is marked failed.
  failed_ = true;
  const std::lock_guard lock(err_mutex_);
  err_ << "ovro-host: out of memory: a list was lost" << std::endl;
}

void Patch::report_unreadable(const ScriptOrigin &origin, int64_t line_number,
                              const std::string &reason) {
  failed_ = true;
  out_.flush();
  err_ << origin.name << ':' << line_number << ": cannot read the script further: " << reason
       << std::endl;
}

void Patch::run_line(std::string_view text, const ScriptOrigin &origin, int64_t line_number) {
  line_number_ = line_number;
  try {
    const Words words = split_words(text);
    if (words.empty()) {
      return;
    }
    const RunningLine running(still_running_.get(), origin.name, line_number);
    run_words(words, origin);
  } catch (const std::bad_alloc &) {
    failed_ = true;
    out_.flush();
    err_ << origin.name << ':' << line_number << ": out of memory" << std::endl;
  } catch (const std::exception &error) {
    failed_ = true;
    out_.flush();
    err_ << origin.name << ':' << line_number << ": " << error.what() << std::endl;
  }
}

bool Patch::flush_output() {
  if (out_) {
    errno = 0;
    out_.flush();
  }
  if (out_) {
    return true;
  }
  // The reason of the write that failed, if the stream's file set one.
  const int error = errno;
  failed_ = true;
  const std::lock_guard lock(err_mutex_);
  if (!output_failure_reported_) {
    output_failure_reported_ = true;
    err_ << "ovro-host: cannot write the output";
    if (error != 0) {
      err_ << ": " << std::generic_category().message(error);
    }
    err_ << "; lists were lost" << std::endl;
  }
  return false;
}

void Patch::finish() {
  // No destructor may send along a cord to a box freed before it.
  for (const auto &cord : cords_) {
    ovro_outlet_disconnect(ovro_outlet_get(cord->from, cord->outlet), &Patch::on_cord, cord.get());
  }
  cords_.clear();
  for (BoxRecord &record : boxes_) {
    object_free(record.box);
  }
  boxes_.clear();
  for (const std::string &name : dictionaries_) {
    ovro_dictionary_unregister(gensym(name.c_str()));
  }
  dictionaries_.clear();
}

void Patch::run_words(const Words &words, const ScriptOrigin &origin) {
  const std::string_view statement = words.front();
  if (statement == "new") {
    statement_new(words, origin);
  } else if (statement == "dict") {
    statement_dict(words, origin);
  } else if (statement == "send") {
    statement_send(words, origin);
  } else if (statement == "connect") {
    statement_connect(words, true);
  } else if (statement == "disconnect") {
    statement_connect(words, false);
  } else if (statement == "delete") {
    statement_delete(words);
  } else if (statement == "save") {
    statement_save(words, origin);
  } else {
    throw ScriptError("unknown statement " + in_quotes(statement));
  }
}

void Patch::statement_new(const Words &words, const ScriptOrigin &origin) {
  require_words(words, 3, "new BOX CLASS [ARGS...]");
  const std::string name(words[1]);
  const std::string class_name(words[2]);
  // A name that is not UTF-8 would print as another name in JSON lines.
  if (!is_valid_utf8(name)) {
    throw ScriptError("box name " + in_quotes(name) + " is not valid UTF-8");
  }
  const bool taken = std::any_of(boxes_.begin(), boxes_.end(),
                                 [&](const BoxRecord &record) { return record.name == name; });
  if (taken) {
    throw ScriptError("box " + in_quotes(name) + " already exists");
  }
  load_class(class_name);

  const std::vector<ovro_atom> args = to_atoms(std::span(words).subspan(3));
  const int64_t errors_before = errors_posted_;
  box_being_created_ = &name;
  void *box = ovro_box_new(symbol_of(class_name), static_cast<int64_t>(args.size()), args.data());
  box_being_created_ = nullptr;
  if (box == nullptr) {
    throw ScriptError("class " + in_quotes(class_name) + " made no box " + in_quotes(name) +
                      " (its constructor failed)");
  }
  if (ovro_object_set_name(box, name.c_str()) != OVRO_ERR_NONE) {
    object_free(box);
    throw ScriptError("out of memory for the name of box " + in_quotes(name));
  }
  const int64_t outlet_count = std::max<int64_t>(ovro_outlet_count(box), 0);
  boxes_.push_back(BoxRecord{name, class_name, box,
                             std::vector<OutletRecord>(static_cast<size_t>(outlet_count))});
  BoxRecord &record = boxes_.back();
  for (int64_t i = 0; i < outlet_count; ++i) {
    connect_outlet(record, i, true);
  }
  // Such as an attribute argument it does not have: the same error as a
  // message to the box would bring.
  if (errors_posted_ != errors_before) {
    throw ScriptError("box " + in_quotes(name) + " reported an error when it was created");
  }
  note_sorvane_message(record, "", std::span(words).subspan(3), origin);
}

void Patch::load_class(const std::string &class_name) {
  require_plain_class_name(class_name);
  ovro_symbol *symbol = symbol_of(class_name);
  if (ovro_class_find(box_namespace(), symbol) != nullptr) {
    return;
  }
  const std::filesystem::path path = options_.module_folder / (class_name + module_extension);
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) {
    throw ScriptError("no class " + in_quotes(class_name) + ": no module file " +
                      path_in_quotes(path));
  }
  char reason[512] = {0};
  if (ovro_module_load(path.string().c_str(), reason, sizeof reason) != OVRO_ERR_NONE) {
    throw ScriptError("cannot load module " + path_in_quotes(path) + ": " + reason);
  }
  if (ovro_class_find(box_namespace(), symbol) == nullptr) {
    throw ScriptError("module " + path_in_quotes(path) + " has no class " + in_quotes(class_name));
  }
}

void Patch::statement_dict(const Words &words, const ScriptOrigin &origin) {
  const char *usage = "dict NAME FILE.json";
  require_words(words, 3, usage);
  forbid_more_words(words, 3, usage);
  const std::string name(words[1]);
  const std::filesystem::path path = script_path(words[2], origin);

  std::vector<DictionaryEntry> entries;
  try {
    entries = parse_json_dictionary(read_dictionary_file(path, options_.max_dictionary_bytes));
  } catch (const DictionaryError &error) {
    throw ScriptError("dictionary file " + path_in_quotes(path) + ": " + error.what());
  }
  for (const std::string &text : sorvane_dictionary_file_notes(entries)) {
    note(origin, "dictionary file " + path_in_quotes(path) + ": " + text);
  }

  // The creator's reference ends on every path, a thrown one included; the
  // registry holds its own.
  const std::unique_ptr<ovro_dictionary, DictionaryRelease> dictionary(ovro_dictionary_new());
  if (dictionary == nullptr) {
    throw ScriptError("cannot create dictionary " + in_quotes(name));
  }
  for (const DictionaryEntry &entry : entries) {
    ovro_symbol *key = symbol_of(entry.key);
    int64_t result = OVRO_ERR_NONE;
    if (entry.is_array) {
      const std::vector<ovro_atom> atoms = to_atoms(std::span(entry.values));
      result = ovro_dictionary_append_atoms(dictionary.get(), key,
                                            static_cast<int64_t>(atoms.size()), atoms.data());
    } else {
      const ovro_atom atom = to_atom(entry.values.front());
      result = ovro_dictionary_append_atom(dictionary.get(), key, &atom);
    }
    if (result != OVRO_ERR_NONE) {
      throw ScriptError("cannot store key " + json_string(entry.key) + " in dictionary " +
                        in_quotes(name));
    }
  }
  // Noted before it is registered, so that finish() unregisters every one.
  dictionaries_.insert(name);
  const int64_t registered = ovro_dictionary_register(dictionary.get(), symbol_of(name));
  if (registered != OVRO_ERR_NONE) {
    throw ScriptError("cannot register dictionary " + in_quotes(name));
  }
}

void Patch::statement_send(const Words &words, const ScriptOrigin &origin) {
  require_words(words, 3, "send BOX SELECTOR [ATOMS...]");
  BoxRecord &record = find_box(words[1]);
  // A number first makes the whole rest a list: "send f 1 0 0 0 0".
  const bool is_list = is_number_word(words[2]);
  ovro_symbol *selector =
      is_list ? common_symbols_gettable()->s_list : symbol_of(std::string(words[2]));
  const std::vector<ovro_atom> atoms = to_atoms(std::span(words).subspan(is_list ? 2 : 3));
  const std::vector<int64_t> counts_before = send_counts(record);
  const int64_t errors_before = errors_posted_;
  const int64_t refused_before = allocation_failures();
  const auto dictionary = dictionary_named(static_cast<int64_t>(atoms.size()), atoms.data());
  const int64_t result =
      ovro_send(record.box, selector, static_cast<int64_t>(atoms.size()), atoms.data());
  const std::string message = join_words(std::span(words).subspan(2), is_list ? "list " : "");
  const bool answered = record_sent_lists(record, counts_before, message, dictionary);
  check_cord_depth();
  if (result != OVRO_ERR_NONE) {
    throw ScriptError("box " + in_quotes(record.name) + " refused message " +
                      in_quotes(selector->name));
  }
  if (allocation_failures() != refused_before) {
    note_missing_lists(record, counts_before, message);
  }
  // A method that ran, posted no error and sent nothing has most likely
  // ignored its input (a list of the wrong length, say); an attribute
  // message is not expected to answer.
  const bool ran_method =
      ovro_class_has_method(ovro_class_find(box_namespace(), gensym(record.class_name.c_str())),
                            selector->name) == 1;
  if (ran_method && !answered && errors_posted_ == errors_before) {
    note(origin,
         "box " + in_quotes(record.name) + " sent no list in answer to " + in_quotes(message));
  }
  note_sorvane_message(record, selector->name, std::span(words).subspan(is_list ? 2 : 3), origin);
}

void Patch::note(const ScriptOrigin &origin, const std::string &text) {
  if (!options_.notes) {
    return;
  }
  const std::lock_guard lock(err_mutex_);
  out_.flush();
  err_ << origin.name << ':' << line_number_ << ": note: " << text << std::endl;
}

void Patch::note_sorvane_message(const BoxRecord &record, std::string_view selector,
                                 std::span<const std::string_view> arguments,
                                 const ScriptOrigin &origin) {
  if (!options_.notes || record.class_name != sorvane_class_name) {
    return;
  }
  const std::string subject = "box " + in_quotes(record.name) + ": ";
  // A list is where the box reads every word as a number.
  if (selector == "list") {
    for (const std::string &text : sorvane_word_notes(arguments)) {
      note(origin, subject + text);
    }
  }
  std::vector<Value> values;
  std::transform(arguments.begin(), arguments.end(), std::back_inserter(values), parse_word);
  NamedDictionary named;
  std::optional<DictionaryEntries> registered;
  if (selector == "dictionary" && values.size() == 1 &&
      std::holds_alternative<std::string>(values[0])) {
    registered = registered_dictionary(std::get<std::string>(values[0]));
    named.registered = registered.has_value();
    if (registered) {
      named.entries = &*registered;
    }
  }
  for (const std::string &text : sorvane_message_notes(selector, values, named)) {
    note(origin, subject + text);
  }
  // Set as a box argument or by its message; the box holds it whatever it is.
  int64_t numpoints = 0;
  if ((selector.empty() || selector == "numpoints") &&
      ovro_attr_getlong(record.box, "numpoints", &numpoints) == OVRO_ERR_NONE) {
    if (const std::optional<std::string> text = sorvane_numpoints_note(numpoints)) {
      note(origin, subject + *text);
    }
  }
}

// Memory ran out while the box answered: a connected outlet that got
// no list lost its list, which makes the run incomplete.
void Patch::note_missing_lists(const BoxRecord &record, const std::vector<int64_t> &counts_before,
                               const std::string &message) {
  std::string missing;
  for (size_t i = 0; i < record.outlets.size(); ++i) {
    const auto index = static_cast<int64_t>(i);
    if (record.outlets[i].connected &&
        ovro_outlet_send_count(ovro_outlet_get(record.box, index)) == counts_before[i]) {
      missing += (missing.empty() ? "" : ", ") + std::to_string(index);
    }
  }
  if (missing.empty()) {
    return;
  }
  throw ScriptError("box " + in_quotes(record.name) + " ran out of memory and sent no list on " +
                    (missing.find(',') == std::string::npos ? "outlet " : "outlets ") + missing +
                    " in answer to " + in_quotes(message));
}

bool Patch::record_sent_lists(BoxRecord &record, const std::vector<int64_t> &counts_before,
                              const std::string &message,
                              const std::shared_ptr<const DictionaryEntries> &dictionary) {
  ++messages_sent_;
  bool any = false;
  for (size_t i = 0; i < record.outlets.size(); ++i) {
    ovro_outlet *handle = ovro_outlet_get(record.box, static_cast<int64_t>(i));
    int64_t argc = 0;
    const ovro_atom *argv = nullptr;
    if (ovro_outlet_send_count(handle) == counts_before[i]) {
      continue;
    }
    if (ovro_outlet_last_list(handle, &argc, &argv) != OVRO_ERR_NONE) {
      // The plots would otherwise draw an earlier list as this one.
      record.outlets[i].sent.reset();
      throw ScriptError("out of memory: the list of outlet " + std::to_string(i) + " of box " +
                        in_quotes(record.name) + " was not kept");
    }
    // The earlier list's storage is taken for this one, so that a message
    // of the same length allocates nothing: a fresh block of several
    // hundred kB a list costs fresh pages on some heaps (Wine's among
    // them). The record is empty until the copy is whole, so that a
    // failed allocation leaves no earlier list to be drawn as this one.
    std::optional<SentList> &slot = record.outlets[i].sent;
    std::vector<Value> values = slot ? std::move(slot->values) : std::vector<Value>{};
    slot.reset();
    values.clear();
    if (argc > 0 && argv != nullptr) {
      values.reserve(static_cast<size_t>(argc));
      std::transform(argv, argv + argc, std::back_inserter(values), from_atom);
    }
    slot = SentList{std::move(values), message, line_number_, messages_sent_, dictionary};
    any = true;
  }
  return any;
}

void Patch::statement_connect(const Words &words, bool connect) {
  require_words(words, 3,
                connect ? "connect BOX OUTLET... (index or all) | connect BOX OUTLET BOX2 [INLET]"
                        : "disconnect BOX OUTLET... (index or all) | disconnect BOX OUTLET BOX2 "
                          "[INLET]");
  // A word after the outlet that is neither an index nor "all" names the
  // box at the other end of a patch cord.
  if (words.size() > 3 && words[3] != "all" && !is_number_word(words[3])) {
    statement_cord(words, connect);
    return;
  }
  BoxRecord &record = find_box(words[1]);
  // Every index is checked before any connection changes.
  for (int64_t index : outlet_indices(record, std::span(words).subspan(2))) {
    connect_outlet(record, index, connect);
  }
}

void Patch::statement_cord(const Words &words, bool connect) {
  const char *usage =
      connect ? "connect BOX OUTLET BOX2 [INLET]" : "disconnect BOX OUTLET BOX2 [INLET]";
  forbid_more_words(words, 5, usage);
  BoxRecord &from = find_box(words[1]);
  const std::vector<int64_t> outlet = outlet_indices(from, std::span(words).subspan(2, 1));
  BoxRecord &to = find_box(words[3]);
  // A box of this host has the one inlet that every message reaches.
  if (words.size() == 5 && words[4] != "0") {
    throw ScriptError("box " + in_quotes(to.name) + " has no inlet " + std::string(words[4]) +
                      " (it has one, inlet 0)");
  }
  const std::string cord_text = "box " + in_quotes(from.name) + " outlet " + std::string(words[2]) +
                                " to box " + in_quotes(to.name);
  for (const int64_t index : outlet) {
    auto found = std::find_if(cords_.begin(), cords_.end(), [&](const auto &cord) {
      return cord->from == from.box && cord->outlet == index && cord->to == to.box;
    });
    ovro_outlet *handle = ovro_outlet_get(from.box, index);
    if (!connect) {
      if (found == cords_.end()) {
        throw ScriptError("no patch cord from " + cord_text);
      }
      ovro_outlet_disconnect(handle, &Patch::on_cord, found->get());
      cords_.erase(found);
      continue;
    }
    if (found != cords_.end()) {
      throw ScriptError("a patch cord from " + cord_text + " exists already");
    }
    cords_.push_back(std::make_unique<Cord>(Cord{this, from.box, index, to.box}));
    if (ovro_outlet_connect(handle, &Patch::on_cord, cords_.back().get()) != OVRO_ERR_NONE) {
      cords_.pop_back();
      throw ScriptError("cannot connect a patch cord from " + cord_text);
    }
  }
}

void Patch::remove_cords(void *box) {
  std::erase_if(cords_, [&](const auto &cord) {
    if (cord->from != box && cord->to != box) {
      return false;
    }
    ovro_outlet_disconnect(ovro_outlet_get(cord->from, cord->outlet), &Patch::on_cord, cord.get());
    return true;
  });
}

void Patch::check_cord_depth() {
  if (cord_depth_exceeded_) {
    cord_depth_exceeded_ = false;
    throw ScriptError("the patch cords make a cycle: a message went more than " +
                      std::to_string(max_cord_depth) + " cords deep and was not delivered further");
  }
}

void Patch::statement_save(const Words &words, const ScriptOrigin &origin) {
  const char *usage = "save NAME FILE.json";
  require_words(words, 3, usage);
  forbid_more_words(words, 3, usage);
  const std::string name(words[1]);
  const std::filesystem::path path = script_path(words[2], origin);
  int64_t object_atoms = 0;
  const std::optional<DictionaryEntries> entries = registered_dictionary(name, &object_atoms);
  if (!entries) {
    throw ScriptError("no dictionary " + in_quotes(name) + " is registered");
  }
  if (object_atoms > 0) {
    throw ScriptError("dictionary " + in_quotes(name) +
                      " holds object atoms, which mean nothing in a file");
  }
  std::string text;
  try {
    text = write_json_dictionary(*entries);
  } catch (const DictionaryError &error) {
    throw ScriptError("cannot save dictionary " + in_quotes(name) + ": " + error.what());
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    throw ScriptError("cannot write dictionary " + in_quotes(name) + " to " + path_in_quotes(path) +
                      ": " + std::generic_category().message(errno));
  }
}

void Patch::statement_delete(const Words &words) {
  const char *usage = "delete BOX";
  require_words(words, 2, usage);
  forbid_more_words(words, 2, usage);
  BoxRecord &record = find_box(words[1]);
  const auto index = &record - boxes_.data();
  remove_cords(record.box);
  // The record outlives the box, so that lists its destructor sends still print.
  object_free(record.box);
  boxes_.erase(boxes_.begin() + index);
}

BoxRecord &Patch::find_box(std::string_view name) {
  auto found = std::find_if(boxes_.begin(), boxes_.end(),
                            [&](const BoxRecord &record) { return record.name == name; });
  if (found == boxes_.end()) {
    throw ScriptError("no box " + in_quotes(name));
  }
  return *found;
}

void Patch::connect_outlet(BoxRecord &record, int64_t index, bool connect) {
  OutletRecord &outlet = record.outlets[static_cast<size_t>(index)];
  if (outlet.connected == connect) {
    return;
  }
  ovro_outlet *handle = ovro_outlet_get(record.box, index);
  const int64_t result = connect ? ovro_outlet_connect(handle, &Patch::on_list, this)
                                 : ovro_outlet_disconnect(handle, &Patch::on_list, this);
  if (result != OVRO_ERR_NONE) {
    throw ScriptError(std::string("cannot ") + (connect ? "connect" : "disconnect") + " outlet " +
                      std::to_string(index) + " of box " + in_quotes(record.name));
  }
  outlet.connected = connect;
}

void Patch::on_list(void *context, ovro_outlet *from, ovro_symbol *selector, int64_t argc,
                    const ovro_atom *argv) noexcept {
  auto *patch = static_cast<Patch *>(context);
  try {
    void *owner = ovro_outlet_owner(from);
    const int64_t index = ovro_outlet_index(from);
    auto found = std::find_if(patch->boxes_.begin(), patch->boxes_.end(),
                              [&](const BoxRecord &record) { return record.box == owner; });
    if (found == patch->boxes_.end() || index < 0 ||
        index >= static_cast<int64_t>(found->outlets.size())) {
      return;
    }
    // The outlet's earlier list and the patch's line hold this list and its
    // line, so that a list of the same length allocates nothing: a fresh
    // block of several hundred kB a list costs fresh pages on some heaps
    // (Wine's among them). The record is empty until the list is whole.
    std::optional<ReceivedList> &latest = found->outlets[static_cast<size_t>(index)].latest;
    ReceivedList list = latest ? std::move(*latest) : ReceivedList{};
    latest.reset();
    list.selector = selector != nullptr ? selector->name : "";
    list.values.clear();
    if (argc > 0 && argv != nullptr) {
      list.values.reserve(static_cast<size_t>(argc));
      std::transform(argv, argv + argc, std::back_inserter(list.values), from_atom);
    }
    std::string &line = patch->line_;
    if (patch->options_.format == OutputFormat::json) {
      format_json_line(line, found->name, index, list);
    } else {
      format_text_line(line, found->name, index, list);
    }
    errno = 0;
    patch->out_ << line << std::endl;
    if (!patch->out_) {
      patch->flush_output();
    }
    latest = std::move(list);
  } catch (...) {
    patch->report_lost_list();
  }
}

void Patch::on_cord(void *context, ovro_outlet *, ovro_symbol *selector, int64_t argc,
                    const ovro_atom *argv) noexcept {
  auto *cord = static_cast<Cord *>(context);
  Patch *patch = cord->patch;
  if (patch->cord_depth_ >= max_cord_depth) {
    patch->cord_depth_exceeded_ = true;
    return;
  }
  try {
    auto found = std::find_if(patch->boxes_.begin(), patch->boxes_.end(),
                              [&](const BoxRecord &record) { return record.box == cord->to; });
    if (found == patch->boxes_.end()) {
      return;
    }
    const std::vector<int64_t> counts_before = send_counts(*found);
    const auto dictionary = dictionary_named(argc, argv);
    const std::string message = message_text(selector, argc, argv);
    ++patch->cord_depth_;
    // Depth first: the whole of what this delivery sets off runs before the
    // sending outlet goes on to its next connection.
    ovro_send(found->box, selector, argc, argv);
    --patch->cord_depth_;
    patch->record_sent_lists(*found, counts_before, message, dictionary);
  } catch (...) {
    patch->report_lost_list();
  }
}

void Patch::on_console(void *context, ovro_object *source, const char *text) noexcept {
  auto *patch = static_cast<Patch *>(context);
  std::string_view message = text != nullptr ? text : "";
  if (!message.empty() && message.back() == '\n') {
    message.remove_suffix(1);
  }
  ++patch->errors_posted_;
  // The host names a box only after its constructor has returned.
  const bool known = std::any_of(patch->boxes_.begin(), patch->boxes_.end(),
                                 [&](const BoxRecord &record) { return record.box == source; });
  const char *name = source == nullptr ? nullptr
                     : !known && patch->box_being_created_ != nullptr
                         ? patch->box_being_created_->c_str()
                         : ovro_object_name(source);
  const std::lock_guard lock(patch->err_mutex_);
  patch->out_.flush();
  patch->err_ << (name != nullptr ? name : "ovro-host") << ": " << message << std::endl;
}
