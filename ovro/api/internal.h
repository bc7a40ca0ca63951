// Shared internals of the OvroAPI library: the host-side records behind the
// opaque types of ovro.h and the helpers through which the parts of the
// library reach each other. Nothing here is exported.
#pragma once

#include <ovro/ovro.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

// Host-side state of every object: boxes, method and attribute objects,
// dictionaries and atom arrays.
struct ovro_object_state {
  std::string name;                   // empty: the object is named after its class
  std::vector<ovro_outlet *> outlets; // index 0 is the leftmost
  std::map<std::string, std::string> properties;
  int64_t retain_count = 1;
  // Deleted while a message was being handled; freed when dispatch ends, in
  // order of deletion (the next one deleted so).
  bool deleted = false;
  ovro_object *next_pending = nullptr;
  // Set for host-internal objects, which are not allocated with sysmem:
  // releases the whole record.
  void (*release)(ovro_object *x) = nullptr;
};

struct ovro_hashtab {
  std::unordered_map<ovro_symbol *, ovro_object *> entries;
};

// A method bound with class_addmethod: the object stored in the "methods" table.
struct method_record {
  ovro_object header;
  ovro_symbol *name;
  ovro_method function;
  int32_t type; // OVRO_T_NOTHING, OVRO_T_SYMBOL, OVRO_T_ATOMS or OVRO_T_HOSTONLY
};

// An attribute stored in the instance record at offset.
struct attribute_record {
  ovro_object header;
  ovro_symbol *name;
  ovro_symbol *type; // "long", "float64" or "symbol"
  int64_t offset;
};

static_assert(std::is_standard_layout_v<method_record>);
static_assert(std::is_standard_layout_v<attribute_record>);

struct ovro_class {
  std::string name;
  ovro_symbol *name_symbol = nullptr;
  ovro_method constructor = nullptr;
  ovro_method destructor = nullptr;
  int64_t size = 0;
  int32_t constructor_type = OVRO_T_NOTHING;
  ovro_hashtab methods;
  std::vector<attribute_record *> attributes; // in the order they were added
};

struct outlet_connection {
  ovro_receiver receiver;
  void *context;
  bool operator==(const outlet_connection &) const = default;
};

struct ovro_outlet {
  ovro_object *owner = nullptr;
  std::vector<outlet_connection> connections; // in connection order
  int64_t send_count = 0;
  std::vector<ovro_atom> last_list;
  bool last_list_lost = false; // no memory to record the last send
  bool closed = false;         // its box is deleted: sends go nowhere
};

namespace ovro_internal {

// An error code carried as a pointer-sized value (object_method_imp results).
void *error_pointer(int64_t code);

// A class that is not registered anywhere, for the host's own objects.
// Throws std::bad_alloc when there is no memory for it.
ovro_class *internal_class(const char *name);
// Sets up the header of a host-internal record; release frees it.
bool host_object_init(ovro_object *x, ovro_class *c, void (*release)(ovro_object *x));
// Frees the state of a host-internal record (its header's o_state).
void host_object_clear(ovro_object *x);

method_record *find_method(ovro_class *c, ovro_symbol *name);
attribute_record *find_attribute(ovro_class *c, ovro_symbol *name);

// Sets an attribute of x from atoms as a message or a box argument would;
// reports bad values on the console.
int64_t attribute_set(void *x, attribute_record *attribute, int64_t argc, const ovro_atom *argv);

// Console texts that refuse a message or an attribute argument the class of
// the box does not have; they name a close match, or list what it has.
std::string unknown_message_text(ovro_class *c, std::string_view selector);
std::string unknown_attribute_text(ovro_class *c, std::string_view name);

// Posts a finished text to the console as an error of x (x may be null).
void console_post(void *x, const char *text);

// Releases every outlet of x (its state stays).
void outlets_release(ovro_object *x);
// Disconnects every outlet of x and makes further sends on them go nowhere.
void outlets_close(ovro_object *x);

// Brackets the handling of a message. A box deleted inside is freed when
// the outermost handling ends, so that the method still running on it, and
// the send it is in, never touch freed memory.
void dispatch_enter();
void dispatch_leave();

} // namespace ovro_internal
