// The patch of the headless host: runs script statements, keeps the boxes
// with their names, classes and latest lists, carries messages along the
// patch cords between boxes, and prints every list that reaches the
// printer. The console handler is process-wide, so one Patch
// at a time.
#pragma once

#include "json_dictionary.h"
#include "still_running.h"
#include "value.h"

#include <ovro/ovro.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The entries of one script dictionary, as read from its file.
using DictionaryEntries = std::vector<DictionaryEntry>;

// A list that a box sent on an outlet, connected or not, and the script
// message it answered.
struct SentList {
  std::vector<Value> values;
  // The message as the script gave it: "list 0.5 0 0 -0.5 0",
  // "dictionary lowpass2", "buttertest_double".
  std::string message;
  int64_t line = 0;
  // Counts the patch's send statements: a later message has a higher number.
  int64_t sequence = 0;
  // The entries of the registered dictionary that the message's first
  // argument named when it was sent, if it named one (registered by the
  // script or by a box): the patch's snapshot of them, shared by every list
  // of the message, not a copy a list.
  std::shared_ptr<const DictionaryEntries> dictionary;
};

struct OutletRecord {
  bool connected = false;
  // The latest list that reached the printer from this outlet.
  std::optional<ReceivedList> latest;
  // The latest list that the box sent on this outlet while a send statement
  // ran, whether or not the outlet was connected; plots draw these.
  std::optional<SentList> sent;
};

struct BoxRecord {
  std::string name;
  std::string class_name;
  void *box = nullptr;
  std::vector<OutletRecord> outlets; // index 0 is the leftmost outlet
};

// A patch cord from an outlet of one box to the inlet of another.
struct Cord {
  class Patch *patch = nullptr;
  void *from = nullptr;
  int64_t outlet = 0;
  void *to = nullptr;
};

// How many patch cords deep a message may travel within one statement: far
// more than a patch without a cycle needs, and little enough stack.
constexpr int64_t max_cord_depth = 100;

enum class OutputFormat { text, json };

// The largest dictionary file read by default, in bytes: a few times the
// largest filter a box takes (two arrays of 32767 coefficients), and small
// enough that reading and parsing it takes at most about 200 MB of memory.
constexpr uintmax_t default_max_dictionary_bytes = uintmax_t{4} << 20;

struct PatchOptions {
  std::filesystem::path module_folder;
  OutputFormat format = OutputFormat::text;
  // Whether notes go to err: on a message that a box answered with no list,
  // and on what a sorvane box did silently with its input.
  bool notes = true;
  uintmax_t max_dictionary_bytes = default_max_dictionary_bytes;
  // How long a line runs before err gets a note that it is still running
  // (with notes on); zero for never.
  std::chrono::milliseconds still_running_after{2000};
};

// Where script lines come from: the name that error lines show and the
// folder in which relative dictionary paths start.
struct ScriptOrigin {
  std::string name;
  std::filesystem::path base_folder;
};

class Patch {
public:
  // Installs the console handler that writes "BOX: TEXT" lines to err, and a
  // new handler that counts failed allocations (see allocation_failures.h).
  Patch(PatchOptions options, std::ostream &out, std::ostream &err);
  ~Patch();
  Patch(const Patch &) = delete;
  Patch &operator=(const Patch &) = delete;

  // Runs every line of the stream; line numbers count from 1. A line that
  // cannot be read (too long, out of memory, a read error) is reported on
  // err as "NAME:LINE: cannot read the script further: REASON", marks the
  // patch as failed and ends the script.
  void run_stream(std::istream &in, const ScriptOrigin &origin);
  // Runs one line. A bad line is reported on err as "NAME:LINE: TEXT" and
  // marks the patch as failed; the patch stays usable. A box that reports an
  // error while it is created makes its line bad (the box stays); a message
  // that runs a method of the box but brings no list gets the note
  // "NAME:LINE: note: ..." unless notes are off, and the line stays good.
  void run_line(std::string_view text, const ScriptOrigin &origin, int64_t line_number);

  // Whether any line was bad, a list was lost or out could not be written.
  bool failed() const { return failed_; }

  // Flushes out; false, with a message on err, when out has failed to write
  // at any time (the message is given once).
  bool flush_output();

  // The boxes alive, in order of creation.
  const std::vector<BoxRecord> &boxes() const { return boxes_; }

  // Deletes the remaining boxes (their destructors run) and unregisters the
  // dictionaries that the script registered. The destructor does it too.
  void finish();

private:
  void report_unreadable(const ScriptOrigin &origin, int64_t line_number,
                         const std::string &reason);
  void report_lost_list() noexcept;
  void note_missing_lists(const BoxRecord &record, const std::vector<int64_t> &counts_before,
                          const std::string &message);
  void run_words(const std::vector<std::string_view> &words, const ScriptOrigin &origin);
  void statement_new(const std::vector<std::string_view> &words, const ScriptOrigin &origin);
  void statement_dict(const std::vector<std::string_view> &words, const ScriptOrigin &origin);
  void statement_send(const std::vector<std::string_view> &words, const ScriptOrigin &origin);
  // Records the lists sent since counts_before, with the dictionary that the
  // message named; false when there were none.
  bool record_sent_lists(BoxRecord &record, const std::vector<int64_t> &counts_before,
                         const std::string &message,
                         const std::shared_ptr<const DictionaryEntries> &dictionary);
  void statement_connect(const std::vector<std::string_view> &words, bool connect);
  // Prints "NAME:LINE: note: TEXT" on err unless notes are off.
  void note(const ScriptOrigin &origin, const std::string &text);
  // The notes on what a sorvane box did silently with a message (an empty
  // selector for the box arguments of new): the words of a list, the
  // selector and what it names, the numpoints it holds.
  void note_sorvane_message(const BoxRecord &record, std::string_view selector,
                            std::span<const std::string_view> arguments,
                            const ScriptOrigin &origin);
  void statement_cord(const std::vector<std::string_view> &words, bool connect);
  void statement_delete(const std::vector<std::string_view> &words);
  void statement_save(const std::vector<std::string_view> &words, const ScriptOrigin &origin);
  // Throws the cycle error when a message of the statement went deeper than
  // max_cord_depth, and clears the mark.
  void check_cord_depth();
  // Removes every cord from or to the box.
  void remove_cords(void *box);

  BoxRecord &find_box(std::string_view name);
  void connect_outlet(BoxRecord &record, int64_t index, bool connect);
  void load_class(const std::string &class_name);

  // Called back from OvroAPI; nothing may unwind through it.
  static void on_list(void *context, ovro_outlet *from, ovro_symbol *selector, int64_t argc,
                      const ovro_atom *argv) noexcept;
  static void on_console(void *context, ovro_object *source, const char *text) noexcept;
  static void on_cord(void *context, ovro_outlet *from, ovro_symbol *selector, int64_t argc,
                      const ovro_atom *argv) noexcept;

  PatchOptions options_;
  std::ostream &out_;
  std::ostream &err_;
  std::vector<BoxRecord> boxes_;
  // The patch cords, each at a fixed address: it is its receiver's context.
  std::vector<std::unique_ptr<Cord>> cords_;
  // How many cords deep the message being delivered is, and whether one was
  // dropped at max_cord_depth.
  int64_t cord_depth_ = 0;
  bool cord_depth_exceeded_ = false;
  // The names under which the script registered dictionaries.
  std::set<std::string> dictionaries_;
  bool failed_ = false;
  // The name of the box whose constructor runs now, or null: console errors
  // from an object the patch does not know yet are that box's.
  const std::string *box_being_created_ = nullptr;
  // Console errors posted so far.
  int64_t errors_posted_ = 0;
  // Held by whoever writes to err while a statement runs: the statement's
  // own thread and the timer of the still-running notes.
  std::mutex err_mutex_;
  // Whether the failure of out has been reported.
  bool output_failure_reported_ = false;
  // The new handler before the patch installed the one that counts failures.
  void (*previous_new_handler_)() = nullptr;
  // The timer of the still-running notes, if notes are on; declared last so
  // that it stops before the streams and the mutex it uses go.
  std::unique_ptr<StillRunning> still_running_;
  // The script line that runs now, and how many send statements have run.
  int64_t line_number_ = 0;
  int64_t messages_sent_ = 0;
  // The printer's line, kept from one list to the next for its storage.
  std::string line_;
};
