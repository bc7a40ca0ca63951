// Outlets: creation right to left, connections, and delivery of lists to
// the send observer and every connection before outlet_list returns.
#include "internal.h"

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <unordered_set>
#include <vector>

namespace {

// Outlets that exist now, so that a delivery notices when a receiver deletes
// the box that is sending.
std::unordered_set<ovro_outlet *> &live_outlets() {
  // Created on first use and never destroyed, so outlets released while the process exits still
  // find the set.
  static auto *live = new std::unordered_set<ovro_outlet *>();
  return *live;
}

// The context is handed back unchanged to the observer with each send.
struct send_observer {
  ovro_receiver observer = nullptr;
  void *context = nullptr;
};

send_observer &observer() {
  static send_observer o;
  return o;
}

// Looks the address up without reading through it, so it can be asked about an outlet that has
// already been deleted.
bool is_live(ovro_outlet *o) { return live_outlets().contains(o); }

// Receiver and context must both match: one function connected with two contexts counts as two
// connections.
bool is_connected(ovro_outlet *o, const outlet_connection &c) {
  return std::find(o->connections.begin(), o->connections.end(), c) != o->connections.end();
}

} // namespace

namespace ovro_internal {

// Frees the outlets for good. The caller must have checked that x has a state.
void outlets_release(ovro_object *x) {
  for (ovro_outlet *o : x->o_state->outlets) {
    live_outlets().erase(o);
    delete o;
  }
  x->o_state->outlets.clear();
}

// The outlets stay allocated and listed as live, so a method still running on the deleted box can
// keep using its pointers until free_now releases them.
void outlets_close(ovro_object *x) {
  for (ovro_outlet *o : x->o_state->outlets) {
    o->connections.clear();
    o->closed = true;
  }
}

} // namespace ovro_internal

extern "C" {

OVRO_API ovro_outlet *outlet_new(void *x, const char *) {
  auto *object = static_cast<ovro_object *>(x);
  if (object == nullptr || object->o_state == nullptr) {
    return nullptr;
  }
  auto *o = new (std::nothrow) ovro_outlet();
  if (o == nullptr) {
    return nullptr;
  }
  o->owner = object;
  std::vector<ovro_outlet *> &outlets = object->o_state->outlets;
  try {
    live_outlets().insert(o);
  } catch (...) {
    delete o;
    return nullptr;
  }
  try {
    // Each new outlet goes in front of the earlier ones: creating A and then B gives B index 0 and
    // A index 1.
    outlets.insert(outlets.begin(), o);
  } catch (...) {
    live_outlets().erase(o);
    delete o;
    return nullptr;
  }
  return o;
}

// Null comes back both after delivery and when the send is refused at the start; an error pointer
// means that the list of receivers could not be copied.
OVRO_API void *outlet_list(ovro_outlet *o, ovro_symbol *selector, short argc, ovro_atom *argv) {
  if (o == nullptr || !is_live(o) || o->closed || argc < 0 || (argc > 0 && argv == nullptr)) {
    return nullptr;
  }
  if (selector == nullptr) {
    selector = common_symbols_gettable()->s_list;
  }
  // Counted before delivery, so a send with no connections, or whose record is lost, still counts.
  o->send_count += 1;
  try {
    o->last_list.assign(argv, argv + argc);
    o->last_list_lost = false;
  } catch (...) {
    // Failing to record the list does not stop delivery; ovro_outlet_last_list reports the loss
    // until a later send is recorded.
    o->last_list.clear();
    o->last_list_lost = true;
  }
  // Receivers get the sender's own atoms, which stay valid and unchanged
  // until this call returns, whatever a receiver does to the outlet (another
  // send replaces the record, not these atoms).
  const ovro_atom *atoms = argv;
  // Copied, so an observer that replaces itself during the call affects only later sends.
  const send_observer seen = observer();
  if (seen.observer != nullptr) {
    seen.observer(seen.context, o, selector, argc, atoms);
  }
  // The receivers connected when the send began; a few fit on the stack,
  // so that the usual send needs no memory to be delivered.
  std::array<outlet_connection, 8> few{};
  std::vector<outlet_connection> many;
  std::span<const outlet_connection> connections;
  // Eight connections still use the array; a ninth moves the copy to the heap.
  if (o->connections.size() <= few.size()) {
    std::copy(o->connections.begin(), o->connections.end(), few.begin());
    connections = std::span(few).first(o->connections.size());
  } else {
    try {
      many = o->connections;
    } catch (...) {
      // By now the send is counted and the observer has seen it, but no receiver has.
      return ovro_internal::error_pointer(OVRO_ERR_GENERIC);
    }
    connections = many;
  }
  for (const outlet_connection &c : connections) {
    // A receiver may disconnect others or delete the box during delivery.
    if (!is_live(o) || o->closed) {
      break;
    }
    // With A, B and C connected, if A disconnects B and connects D, then C still gets this list, B
    // does not, and D waits for the next send.
    if (is_connected(o, c)) {
      c.receiver(c.context, o, selector, argc, atoms);
    }
  }
  return nullptr;
}

OVRO_API int64_t outlet_isconnected(ovro_outlet *o) {
  return o != nullptr && !o->connections.empty() ? 1 : 0;
}

OVRO_API int64_t ovro_outlet_count(void *x) {
  auto *object = static_cast<ovro_object *>(x);
  if (object == nullptr || object->o_state == nullptr) {
    return 0;
  }
  return static_cast<int64_t>(object->o_state->outlets.size());
}

// The count is 0 for a null x or one without state, so the range check also guards the access
// below.
OVRO_API ovro_outlet *ovro_outlet_get(void *x, int64_t index) {
  if (index < 0 || index >= ovro_outlet_count(x)) {
    return nullptr;
  }
  return static_cast<ovro_object *>(x)->o_state->outlets[static_cast<size_t>(index)];
}

// Searched for on each call because an index shifts whenever outlet_new inserts in front.
OVRO_API int64_t ovro_outlet_index(ovro_outlet *o) {
  if (o == nullptr || o->owner == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  const std::vector<ovro_outlet *> &outlets = o->owner->o_state->outlets;
  auto it = std::find(outlets.begin(), outlets.end(), o);
  return it != outlets.end() ? static_cast<int64_t>(it - outlets.begin())
                             : static_cast<int64_t>(OVRO_ERR_INVALID_PTR);
}

OVRO_API void *ovro_outlet_owner(ovro_outlet *o) { return o != nullptr ? o->owner : nullptr; }

// A repeated pair is refused, so a receiver gets each send once per context and disconnecting has
// at most one entry to remove.
OVRO_API int64_t ovro_outlet_connect(ovro_outlet *o, ovro_receiver receiver, void *context) {
  if (o == nullptr || receiver == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  const outlet_connection c{receiver, context};
  if (is_connected(o, c)) {
    return OVRO_ERR_GENERIC;
  }
  try {
    o->connections.push_back(c);
  } catch (...) {
    return OVRO_ERR_GENERIC;
  }
  return OVRO_ERR_NONE;
}

OVRO_API int64_t ovro_outlet_disconnect(ovro_outlet *o, ovro_receiver receiver, void *context) {
  if (o == nullptr || receiver == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  auto it =
      std::find(o->connections.begin(), o->connections.end(), outlet_connection{receiver, context});
  if (it == o->connections.end()) {
    return OVRO_ERR_ABSENT;
  }
  // The remaining connections keep their order, which is the order of delivery.
  o->connections.erase(it);
  return OVRO_ERR_NONE;
}

OVRO_API int64_t ovro_outlet_send_count(ovro_outlet *o) { return o != nullptr ? o->send_count : 0; }

// The atoms still belong to the outlet: the pointer holds only until its next send or its release.
// Before the first send the result is an empty list, not an error.
OVRO_API int64_t ovro_outlet_last_list(ovro_outlet *o, int64_t *argc, const ovro_atom **argv) {
  if (o == nullptr || argc == nullptr || argv == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  if (o->last_list_lost) {
    return OVRO_ERR_GENERIC;
  }
  *argc = static_cast<int64_t>(o->last_list.size());
  *argv = o->last_list.data();
  return OVRO_ERR_NONE;
}

// There is one observer for all outlets; setting another replaces it, and null removes it along
// with its context.
OVRO_API void ovro_set_send_observer(ovro_receiver observer_function, void *context) {
  observer().observer = observer_function;
  observer().context = observer_function != nullptr ? context : nullptr;
}

} // extern "C"
