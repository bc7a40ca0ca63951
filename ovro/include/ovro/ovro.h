/* OvroAPI: the C interface between the Ovro host stand-in and the modules it
 * loads. A module sees only this header; every operation has C linkage and
 * lives in the OvroAPI shared library (libOvroAPI.so, OvroAPI.dll).
 *
 * Operations named after the host's own calls (gensym, class_new, outlet_list,
 * ...) are what modules use. Operations prefixed ovro_ are the host side: they
 * are what a host program or a test uses to drive boxes and to inspect them.
 *
 * No exception leaves an operation: one that needs memory and gets none
 * reports it by its result (null, or an error code). */
#ifndef OVRO_OVRO_H
#define OVRO_OVRO_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(OVRO_BUILDING_API)
#define OVRO_API __declspec(dllexport)
#else
#define OVRO_API __declspec(dllimport)
#endif
#define OVRO_MODULE_EXPORT __declspec(dllexport)
#else
#define OVRO_API __attribute__((visibility("default")))
#define OVRO_MODULE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- type codes --------------------------------------------------------
 * Used both as atom types and as the argument types that class_new and
 * class_addmethod take (a list ended by OVRO_T_NOTHING). */
enum ovro_type {
  OVRO_T_NOTHING = 0,  /* no argument; ends a list of type codes */
  OVRO_T_LONG = 1,     /* 64-bit integer atom */
  OVRO_T_FLOAT = 2,    /* double atom */
  OVRO_T_SYMBOL = 3,   /* symbol atom; as a method argument: one symbol */
  OVRO_T_OBJECT = 4,   /* object pointer atom */
  OVRO_T_ATOMS = 8,    /* method argument: selector, count and atom vector */
  OVRO_T_HOSTONLY = 9, /* method the host calls itself; no message reaches it */
};

/* Results of operations that can fail. */
enum ovro_error {
  OVRO_ERR_NONE = 0,
  OVRO_ERR_GENERIC = -1,
  OVRO_ERR_INVALID_PTR = -2,
  OVRO_ERR_ABSENT = -3,
  OVRO_ERR_WRONG_TYPE = -4,
};

/* The size of the buffer that the host hands to an "assist" method. */
#define OVRO_ASSIST_BUFFER_SIZE 512

/* ---- symbols ------------------------------------------------------------ */
typedef struct ovro_symbol {
  const char *name;
} ovro_symbol;

/* Interns the text: equal texts give the identical symbol; null when there
 * is no memory for a new one. */
OVRO_API ovro_symbol *gensym(const char *text);
/* The host's translation of a label, as a symbol (identity here). */
OVRO_API ovro_symbol *gensym_tr(const char *text);
/* The host's translation of a text (identity here). */
OVRO_API const char *str_tr(const char *text);

/* The table of symbols that the host keeps interned for every module. */
typedef struct ovro_common_symbols {
  ovro_symbol *s_box;     /* "box": the namespace of box classes */
  ovro_symbol *s_list;    /* "list": the list selector */
  ovro_symbol *s_long;    /* "long": type symbol of integer attributes */
  ovro_symbol *s_symbol;  /* "symbol": type symbol of symbol attributes */
  ovro_symbol *s_float64; /* "float64": type symbol of double attributes */
  ovro_symbol *s_nothing; /* "": the empty default symbol */
} ovro_common_symbols;

OVRO_API ovro_common_symbols *common_symbols_gettable(void);

/* ---- atoms -------------------------------------------------------------- */
typedef struct ovro_atom {
  int32_t type; /* OVRO_T_LONG, OVRO_T_FLOAT, OVRO_T_SYMBOL or OVRO_T_OBJECT */
  union {
    int64_t l;
    double f;
    ovro_symbol *s;
    void *o;
  } value;
} ovro_atom;

OVRO_API void atom_setlong(ovro_atom *a, int64_t value);
OVRO_API void atom_setfloat(ovro_atom *a, double value);
OVRO_API void atom_setsym(ovro_atom *a, ovro_symbol *value);
OVRO_API void atom_setobj(ovro_atom *a, void *value);
/* A long atom converted to double, a float as it is, anything else 0. */
OVRO_API double atom_getfloat(const ovro_atom *a);
/* A float atom truncated toward zero, a long as it is, anything else 0. */
OVRO_API int64_t atom_getlong(const ovro_atom *a);
/* The symbol of a symbol atom, else the empty symbol. */
OVRO_API ovro_symbol *atom_getsym(const ovro_atom *a);
/* The object of an object atom, else null. */
OVRO_API void *atom_getobj(const ovro_atom *a);
OVRO_API int32_t atom_gettype(const ovro_atom *a);

/* ---- objects, classes and methods --------------------------------------- */
struct ovro_class;
struct ovro_object_state;
typedef struct ovro_class ovro_class;
typedef struct ovro_hashtab ovro_hashtab;

/* The header with which every instance record begins. Its fields belong to
 * the host. */
typedef struct ovro_object {
  ovro_class *o_class;
  struct ovro_object_state *o_state;
} ovro_object;

/* A function stored by the host; it is called back with the signature that
 * its type codes imply:
 *   constructor (OVRO_T_ATOMS): void *(ovro_symbol *name, int64_t argc, ovro_atom *argv)
 *   destructor:                 void (void *x)
 *   OVRO_T_NOTHING:             void (void *x)
 *   OVRO_T_SYMBOL:              void (void *x, ovro_symbol *s)
 *   OVRO_T_ATOMS:               void (void *x, ovro_symbol *s, int64_t argc, ovro_atom *argv)
 *   OVRO_T_HOSTONLY "assist":   void (void *x, void *box, int64_t kind, int64_t index, char *text)
 *   reached by object_method_imp: void *(void *x, void *p1, ..., void *p8) */
typedef void (*ovro_method)(void);

/* Creates a class. The argument type codes follow the size and end with
 * OVRO_T_NOTHING; a box class takes OVRO_T_ATOMS. */
OVRO_API ovro_class *class_new(const char *name, ovro_method constructor, ovro_method destructor,
                               int64_t size, ovro_method menu, int32_t type, ...);
/* Binds a message; the type codes end with OVRO_T_NOTHING. At most one type
 * code is accepted: none, OVRO_T_SYMBOL, OVRO_T_ATOMS or OVRO_T_HOSTONLY. */
OVRO_API int64_t class_addmethod(ovro_class *c, ovro_method method, const char *name, ...);
/* Makes the class creatable by name in a namespace (the box namespace). */
OVRO_API int64_t class_register(ovro_symbol *name_space, ovro_class *c);
/* Extra tables of a class; gensym("methods") gives the method table. */
OVRO_API void *class_extra_lookup(ovro_class *c, ovro_symbol *key);
/* Sets *value to the object stored under key, or leaves it as it is. */
OVRO_API int64_t hashtab_lookup(ovro_hashtab *table, ovro_symbol *key, ovro_object **value);
/* Gives an object (a method object, for instance) a property parsed from text. */
OVRO_API int64_t object_addattr_parse(ovro_object *x, const char *name, ovro_symbol *type,
                                      int64_t flags, const char *text);

/* A zero-filled record of the class's size with its header set up, or null.
 * The record comes from the host allocator, so it is counted in its account
 * and fault injection reaches it. */
OVRO_API void *object_alloc(ovro_class *c);
/* Calls the destructor, then releases the outlets and the record. */
OVRO_API void object_free(void *x);
/* Calls a method of the object's class with pointer arguments. */
OVRO_API void *object_method_imp(void *x, ovro_symbol *message, void *p1, void *p2, void *p3,
                                 void *p4, void *p5, void *p6, void *p7, void *p8);
/* Posts an error of the object to the host console (printf format). */
OVRO_API void object_error(void *x, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/* ---- attributes --------------------------------------------------------- */
/* An attribute stored in the record at offset. type: "long" (a 32-bit
 * signed field), "float64" (a double) or "symbol" (a symbol pointer). No
 * getter or setter means the host's own. */
OVRO_API ovro_object *attr_offset_new(const char *name, ovro_symbol *type, int64_t flags,
                                      ovro_method getter, ovro_method setter, int64_t offset);
OVRO_API int64_t class_addattr(ovro_class *c, ovro_object *attribute);
/* Gives an attribute a property from a format: "s" takes one symbol. */
OVRO_API int64_t class_attr_addattr_format(ovro_class *c, const char *attribute,
                                           const char *property, ovro_symbol *type, int64_t flags,
                                           const char *format, ...);
/* Gives an attribute a property parsed from text. */
OVRO_API int64_t class_attr_addattr_parse(ovro_class *c, const char *attribute,
                                          const char *property, ovro_symbol *type, int64_t flags,
                                          const char *text);
/* Applies the "@name value..." arguments among a box's arguments. */
OVRO_API int64_t attr_args_process(void *x, short argc, ovro_atom *argv);

/* ---- outlets ------------------------------------------------------------ */
typedef struct ovro_outlet ovro_outlet;

/* A new outlet, placed left of every outlet created before it. */
OVRO_API ovro_outlet *outlet_new(void *x, const char *type);
/* Delivers the list to every connection before it returns. Returns null, or
 * OVRO_ERR_GENERIC as a pointer when there was no memory to deliver it. */
OVRO_API void *outlet_list(ovro_outlet *o, ovro_symbol *selector, short argc, ovro_atom *argv);
/* The outlet connection test: non-zero when the outlet has a connection. */
OVRO_API int64_t outlet_isconnected(ovro_outlet *o);

/* ---- dictionaries ------------------------------------------------------- */
typedef struct ovro_object ovro_dictionary;

/* The registered dictionary, retained for the caller, or null. */
OVRO_API ovro_dictionary *dictobj_findregistered_retain(ovro_symbol *name);
/* Ends one retention; a dictionary nobody holds is freed. */
OVRO_API int64_t dictobj_release(ovro_dictionary *d);
/* Each returns OVRO_ERR_NONE with the value, or an error for an absent key or
 * a value of another kind, leaving the out-variables as they were. */
OVRO_API int64_t dictionary_getsym(ovro_dictionary *d, ovro_symbol *key, ovro_symbol **value);
OVRO_API int64_t dictionary_getfloat(ovro_dictionary *d, ovro_symbol *key, double *value);
/* An array entry gives its atoms, a single-atom entry the one atom; the atoms
 * stay in the dictionary's storage. */
OVRO_API int64_t dictionary_getatoms(ovro_dictionary *d, ovro_symbol *key, int32_t *argc,
                                     ovro_atom **argv);
/* The atom-array object of an array entry; it answers "getatoms64" through
 * object_method_imp(array, gensym("getatoms64"), int64_t *count, ovro_atom **atoms, 0...). */
OVRO_API int64_t dictionary_getatomarray(ovro_dictionary *d, ovro_symbol *key, ovro_object **value);
/* Store the value, or the default when the key is absent or of another kind. */
OVRO_API int64_t dictionary_getdefsym(ovro_dictionary *d, ovro_symbol *key, ovro_symbol **value,
                                      ovro_symbol *default_value);
OVRO_API int64_t dictionary_getdeffloat(ovro_dictionary *d, ovro_symbol *key, double *value,
                                        double default_value);

/* ---- memory ------------------------------------------------------------- */
/* Uncleared memory, or null. A size of 0 gives a valid empty block. */
OVRO_API void *sysmem_newptr(int64_t size);
/* Zero-filled memory, or null. */
OVRO_API void *sysmem_newptrclear(int64_t size);
/* Releases a block; null is accepted. */
OVRO_API void sysmem_freeptr(void *block);

/* ======================= host side =======================================
 * Operations of the host itself, for host programs and tests. */

/* Console: object errors and the host's own reports. */
typedef void (*ovro_console_handler)(void *context, ovro_object *source, const char *text);
/* Installs a handler; null restores the default (stderr, "NAME: TEXT"). */
OVRO_API void ovro_console_set_handler(ovro_console_handler handler, void *context);

/* Object names: a box is named after its class until the host renames it. */
OVRO_API int64_t ovro_object_set_name(void *x, const char *name);
OVRO_API const char *ovro_object_name(void *x);

/* Modules: loads a module file (dlopen or LoadLibrary) and calls its
 * ext_main once; loading the same path again does nothing more. On failure
 * a one-line reason is written to error (when given) and an error returned. */
typedef void (*ovro_ext_main)(void *reserved);
OVRO_API int64_t ovro_module_load(const char *path, char *error, size_t error_size);

/* Boxes: creates a box of a class registered in the box namespace, or
 * returns null (no such class, or its constructor failed). */
OVRO_API ovro_class *ovro_class_find(ovro_symbol *name_space, ovro_symbol *name);
OVRO_API void *ovro_box_new(ovro_symbol *class_name, int64_t argc, const ovro_atom *argv);
/* Sends a message as the patch would: a bound method, or the attribute of
 * that name. Refusals are reported on the console and return an error. */
OVRO_API int64_t ovro_send(void *x, ovro_symbol *selector, int64_t argc, const ovro_atom *argv);
/* Asks an "assist" method for a help text; kind 1 is an inlet. */
OVRO_API int64_t ovro_assist(void *x, int64_t kind, int64_t index, char *buffer);

/* Introspection of classes and objects; texts are null when absent. */
OVRO_API const char *ovro_class_name(ovro_class *c);
OVRO_API int64_t ovro_class_has_method(ovro_class *c, const char *name);
OVRO_API const char *ovro_method_property(ovro_class *c, const char *method, const char *property);
OVRO_API const char *ovro_attr_property(ovro_class *c, const char *attribute, const char *property);
OVRO_API int64_t ovro_attr_getlong(void *x, const char *attribute, int64_t *value);

/* Outlets seen from the host: index 0 is the leftmost. */
OVRO_API int64_t ovro_outlet_count(void *x);
OVRO_API ovro_outlet *ovro_outlet_get(void *x, int64_t index);
OVRO_API int64_t ovro_outlet_index(ovro_outlet *o);
OVRO_API void *ovro_outlet_owner(ovro_outlet *o);
typedef void (*ovro_receiver)(void *context, ovro_outlet *from, ovro_symbol *selector, int64_t argc,
                              const ovro_atom *argv);
OVRO_API int64_t ovro_outlet_connect(ovro_outlet *o, ovro_receiver receiver, void *context);
OVRO_API int64_t ovro_outlet_disconnect(ovro_outlet *o, ovro_receiver receiver, void *context);
/* Every send is recorded on its outlet, connected or not. */
OVRO_API int64_t ovro_outlet_send_count(ovro_outlet *o);
/* The last list sent on the outlet (valid until the next send), or argc 0;
 * an error when there was no memory to record it. */
OVRO_API int64_t ovro_outlet_last_list(ovro_outlet *o, int64_t *argc, const ovro_atom **argv);
/* Sees every send of every outlet, in order, connected or not. */
OVRO_API void ovro_set_send_observer(ovro_receiver observer, void *context);

/* Dictionaries from the host side: a new one is held once by its creator. */
OVRO_API ovro_dictionary *ovro_dictionary_new(void);
OVRO_API int64_t ovro_dictionary_append_atom(ovro_dictionary *d, ovro_symbol *key,
                                             const ovro_atom *value);
OVRO_API int64_t ovro_dictionary_append_atoms(ovro_dictionary *d, ovro_symbol *key, int64_t argc,
                                              const ovro_atom *argv);
/* Registers under name (the registry holds its own retention; a dictionary
 * registered before under the name is released). */
OVRO_API int64_t ovro_dictionary_register(ovro_dictionary *d, ovro_symbol *name);
OVRO_API int64_t ovro_dictionary_unregister(ovro_symbol *name);
/* The entries of a dictionary in insertion order: the number of them, and
 * entry index's key, whether it is an array entry (1) or a single atom (0),
 * and its atoms (one for a single atom), which stay in the dictionary's
 * storage. OVRO_ERR_ABSENT for an index outside 0..count - 1. */
OVRO_API int64_t ovro_dictionary_entry_count(ovro_dictionary *d);
OVRO_API int64_t ovro_dictionary_entry(ovro_dictionary *d, int64_t index, ovro_symbol **key,
                                       int32_t *is_array, int64_t *argc, const ovro_atom **argv);
OVRO_API int64_t ovro_object_retain_count(void *x);

/* The allocator's account and fault injection. */
OVRO_API int64_t ovro_sysmem_live_blocks(void);
OVRO_API int64_t ovro_sysmem_live_bytes(void);
/* Number of requests made since start (failed ones included). */
OVRO_API int64_t ovro_sysmem_request_count(void);
/* Number of requests since start that got no block, whether fault injection
 * or the system refused them. */
OVRO_API int64_t ovro_sysmem_refused_count(void);
/* Makes the k-th request from now fail (k >= 1); 0 turns failure off. */
OVRO_API void ovro_sysmem_fail_request(int64_t k);

#ifdef __cplusplus
}
#endif

#endif
