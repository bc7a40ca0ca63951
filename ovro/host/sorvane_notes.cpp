// The texts of the host's notes on a sorvane box's input.
#include "sorvane_notes.h"

#include "edit_distance.h"
#include "format.h"
#include "script.h"
#include "script_error.h"
#include "sorvane_input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <utility>

namespace {

// How many values a note shows of an array before it writes "...".
constexpr size_t shown_values = 6;

// How many words of one list get a note of their own; a note counts the rest.
constexpr size_t most_word_notes = 5;

// The cast is needed because std::isdigit is undefined for a negative char, which a byte of
// non-ASCII text can be.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A word that starts as a number does: a sign, then a digit or a point and
// a digit.
bool starts_like_number(std::string_view word) {
  // Only one sign is taken off: "-.5" and "+3x" pass, "+-5", "-x" and a lone "." do not.
  if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
    word.remove_prefix(1);
  }
  return !word.empty() &&
         (is_digit(word.front()) || (word.front() == '.' && word.size() > 1 && is_digit(word[1])));
}

// Goes through parse_word, so a text counts as a number here exactly when the script reader would
// take it as one, "+3" and "inf" included.
std::optional<double> number_of(std::string_view word) {
  const Value value = parse_word(word);
  if (std::holds_alternative<std::string>(value)) {
    return std::nullopt;
  }
  return sorvane_number(value);
}

std::string number_text(double value) { return format_value(Value(value)); }

// A number as a JSON array of numbers holds it: infinities and NaN as the
// strings that the dictionary reader takes for them.
std::string json_number_text(double value) {
  return std::isfinite(value) ? number_text(value) : json_string(number_text(value));
}

// What the user most likely meant by a word that is not a number.
std::string word_advice(std::string_view word) {
  std::string with_point(word);
  std::replace(with_point.begin(), with_point.end(), ',', '.');
  // "0,5" becomes "0.5" and is offered. All commas are replaced, so "1,2,3" becomes "1.2.3", which
  // is no number, and the later cases are tried.
  if (with_point != word && number_of(with_point)) {
    return "decimals take a point: write " + with_point;
  }
  std::string_view digits = word;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    digits.remove_prefix(1);
  }
  // Must come before the search for a leading number, which would split "0x1F" into the number 0
  // and the rest "x1F".
  if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    return "hexadecimal numbers are not read: write it in decimal";
  }
  // Tries the longest beginning first, so "10Hz" is split into 10 and "Hz", not 1 and "0Hz". The
  // word must not be empty, or size() - 1 wraps around; sorvane_word_notes passes only words that
  // start like a number.
  for (size_t length = word.size() - 1; length > 0; --length) {
    if (number_of(word.substr(0, length))) {
      return "it has " + in_quotes(word.substr(length)) + " after the number " +
             std::string(word.substr(0, length)) + ": write the number alone";
    }
  }
  return "write a decimal number such as 0.5 or -1e-3";
}

std::string values_text(const std::vector<double> &values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size() && i < shown_values; ++i) {
    text += (i > 0 ? ", " : "") + json_number_text(values[i]);
  }
  // Six values are shown whole; eight show the first six and then ", ... (8 values)".
  if (values.size() > shown_values) {
    text += ", ... (" + std::to_string(values.size()) + " values)";
  }
  return text + "]";
}

std::string count_text(size_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The names SciPy and other tools give the same things.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> key_aliases = {{
    {"b", "numerator"},
    {"num", "numerator"},
    {"a", "denominator"},
    {"den", "denominator"},
    {"k", "gain"},
    {"z", "zeroes"},
    {"zeros", "zeroes"},
    {"p", "poles"},
    {"type", "schema"},
}};

// Which of the two forms the dictionary holds completely, and what the other
// lacks.
std::string forms_text(std::span<const DictionaryEntry> entries,
                       const SorvaneDictionaryReading &reading) {
  std::vector<std::string> lacking;
  // Tells a missing key from one that is present but not an array. The zero-pole keys pass false,
  // because a single value is accepted for them.
  const auto lacks = [&](const char *key, bool array) {
    const DictionaryEntry *entry = sorvane_find_entry(entries, key);
    if (entry == nullptr) {
      lacking.push_back(in_quotes(key));
    } else if (array && !entry->is_array) {
      lacking.push_back(in_quotes(key) + " as an array");
    }
  };
  if (!reading.coefficient_form) {
    lacks("numerator", true);
    lacks("denominator", true);
  }
  // Both forms share one list: entries before this index belong to the coefficient form, those
  // from it on to the zero-pole form. A complete form adds nothing.
  const size_t coefficient_lacks = lacking.size();
  if (!reading.zero_pole_form) {
    const DictionaryEntry *gain = sorvane_find_entry(entries, "gain");
    if (gain == nullptr) {
      lacking.push_back("\"gain\"");
    } else if (gain->is_array || std::holds_alternative<std::string>(gain->values.at(0))) {
      lacking.push_back("\"gain\" as one number");
    }
    // Looked up even when the gain is already at fault, where the reader itself stops, so that one
    // note names everything that is lacking.
    lacks("zeroes", false);
    lacks("poles", false);
  }
  const auto joined = [&](size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i) {
      // Three items read "x, y and z": only the last one, where i + 1 == to, is joined by "and".
      text += (i > from ? (i + 1 == to ? " and " : ", ") : "") + lacking[i];
    }
    return text;
  };
  if (reading.coefficient_form && reading.zero_pole_form) {
    return "it holds both forms completely (numerator and denominator; gain, zeroes and poles)";
  }
  if (reading.coefficient_form) {
    return "it holds the coefficient form completely (numerator and denominator); the zero-pole "
           "form lacks " +
           joined(coefficient_lacks, lacking.size());
  }
  if (reading.zero_pole_form) {
    return "it holds the zero-pole form completely (gain, zeroes and poles); the coefficient form "
           "lacks " +
           joined(0, coefficient_lacks);
  }
  return "it holds neither form completely, so the box refused it: the coefficient form lacks " +
         joined(0, coefficient_lacks) + ", the zero-pole form lacks " +
         joined(coefficient_lacks, lacking.size());
}

std::vector<std::string> unread_key_notes(std::span<const DictionaryEntry> entries,
                                          const SorvaneDictionaryReading &reading) {
  std::string unread;
  for (const DictionaryEntry &entry : entries) {
    if (std::find(sorvane_dictionary_keys.begin(), sorvane_dictionary_keys.end(), entry.key) !=
        sorvane_dictionary_keys.end()) {
      continue;
    }
    unread += (unread.empty() ? "" : ", ") + json_string(entry.key);
    const std::string_view closest = sorvane_closest_key(entry.key);
    // An empty answer means that no key is close enough, and the unread key is then named without
    // a suggestion.
    if (!closest.empty()) {
      unread += " (did you mean " + json_string(closest) + "?)";
    }
  }
  if (unread.empty()) {
    return {};
  }
  // All unread keys share one note. It ends with the state of both forms, which shows whether a
  // misspelled key left one incomplete.
  return {"the box does not read the key(s) " + unread + "; " + forms_text(entries, reading)};
}

// The two readings of a denominator whose first value is not 1.
std::string leading_value_note(const SorvaneDictionaryReading &reading) {
  // The denominator must not be empty; dictionary_notes tests that before the call.
  const double a0 = reading.denominator.front();
  std::vector<double> as_one = reading.denominator;
  as_one.front() = 1;
  std::string text = "the denominator starts with " + number_text(a0) + ", not 1: ";
  // In the zero-pole form the denominator shapes only the time responses, so the text must not say
  // that magnitude and phase divide by it.
  text += reading.use == SorvaneDictionaryUse::coefficients
              ? "magnitude and phase divide by " + values_text(reading.denominator) +
                    " as stored, while "
              : std::string("magnitude and phase come from the zeroes and poles, while ");
  text += "the impulse and step responses run the recursion of " + values_text(as_one) +
          " (a[0] taken as 1); ";
  // Dividing by 0, an infinity or NaN would give no usable coefficients, so the note stops at
  // general advice.
  if (a0 == 0 || !std::isfinite(a0)) {
    return text + "give a denominator whose first value is a finite number other than 0";
  }
  // Takes its argument by value, so the reading stays as stored. Numerator 4, 2, 2 over
  // denominator 2, 1, 0.5 becomes 2, 1, 1 over 1, 0.5, 0.25, whose leading 1 makes both ways of
  // reading the denominator agree.
  const auto divided = [a0](std::vector<double> values) {
    for (double &value : values) {
      value /= a0;
    }
    return values;
  };
  return text + "for one filter in every list, divide every coefficient by " + number_text(a0) +
         ": \"numerator\": " + values_text(divided(reading.numerator)) +
         ", \"denominator\": " + values_text(divided(reading.denominator));
}

std::vector<std::string> root_notes(const SorvaneDictionaryReading &reading) {
  std::vector<std::string> notes;
  const size_t poles = sorvane_pole_count(reading.pole_values);
  // Counted from the stored values, because reading.zeroes is already cut down to the number of
  // poles and would hide the surplus.
  const size_t zeroes_given = reading.zero_values / 2;
  if (zeroes_given > poles) {
    // Six zero values and two pole values make three zeroes and one pole: the first zero is used,
    // the last two are not, and two added poles would bring them in.
    const size_t unused = zeroes_given - poles;
    notes.push_back("it has " + count_text(zeroes_given, "zero", "zeroes") + " but " +
                    count_text(poles, "pole", "poles") + ": the box uses the first " +
                    count_text(poles, "zero", "zeroes") + " and not the last " +
                    std::to_string(unused) + "; to use them all, add " +
                    count_text(unused, "pole", "poles") +
                    " at z = 0 (0, 0 in \"poles\" for each), which only delays the response");
  }
  if (reading.pole_values % 2 == 1) {
    notes.push_back("\"poles\" holds " + std::to_string(reading.pole_values) +
                    " values, real and imaginary parts in pairs: the box drops the last one; give "
                    "both parts of every pole (0 for a real one)");
  }
  // A lone last value matters only while a pole is free for the zero it would complete. With two
  // poles, three values get this note; five do not, since a third zero would go unused anyway.
  if (reading.zero_values % 2 == 1 && zeroes_given < poles) {
    notes.push_back("\"zeroes\" holds " + std::to_string(reading.zero_values) +
                    " values, real and imaginary parts in pairs: the box drops the last one; give "
                    "both parts of every zero (0 for a real one)");
  }
  return notes;
}

std::vector<std::string> dictionary_notes(const std::string &name, const NamedDictionary &named) {
  const std::string subject = "dictionary " + in_quotes(name) + ": ";
  if (!named.registered) {
    return {"no dictionary " + in_quotes(name) +
            " is registered, and the box ignored the message; register it first with \"dict " +
            name + " FILE.json\""};
  }
  // Registered, but its entries were not handed over, so there is nothing to judge.
  if (named.entries == nullptr) {
    return {};
  }
  const std::span<const DictionaryEntry> entries(*named.entries);
  const SorvaneDictionaryReading reading = sorvane_read_dictionary(entries);
  if (reading.use == SorvaneDictionaryUse::ignored) {
    const DictionaryEntry *schema = sorvane_find_entry(entries, "schema");
    const std::string dictionary = "dictionary " + in_quotes(name);
    // The cases follow the schema tests of sorvane_read_dictionary in the same order, and the size
    // test again guards values[0].
    const std::string found = schema == nullptr ? dictionary + " has no \"schema\""
                              : schema->is_array || schema->values.size() != 1
                                  ? "the \"schema\" of " + dictionary + " is an array"
                                  : "the \"schema\" of " + dictionary + " is " +
                                        json_string(format_value(schema->values[0]));
    return {found + ", and the box reads only the schema \"draskel\": it ignored the dictionary; " +
            "write \"schema\": \"draskel\" if it holds a filter for the box"};
  }
  std::vector<std::string> notes;
  for (std::string &note : unread_key_notes(entries, reading)) {
    notes.push_back(subject + note);
  }
  // When there are unread keys, their note already ends with the same text about the forms, so
  // this one is added only if it would stand alone.
  if (reading.use == SorvaneDictionaryUse::refused && notes.empty()) {
    notes.push_back(subject + forms_text(entries, reading));
  }
  // With the expansion as time source no list depends on the stored denominator, so its first
  // value deserves no note.
  const bool time_from_denominator = reading.use == SorvaneDictionaryUse::coefficients ||
                                     (reading.use == SorvaneDictionaryUse::zero_pole &&
                                      reading.time_source == SorvaneTimeSource::coefficients);
  // An empty array counts as a complete form, hence the test before front().
  if (time_from_denominator && !reading.denominator.empty() && reading.denominator.front() != 1) {
    notes.push_back(subject + leading_value_note(reading));
  }
  if (reading.use == SorvaneDictionaryUse::zero_pole) {
    for (std::string &note : root_notes(reading)) {
      notes.push_back(subject + note);
    }
  }
  return notes;
}

std::string list_note(std::span<const Value> arguments) {
  std::string text = "a list to the box is five numbers b0 b1 b2 a1 a2, the biquad (b0 + b1 z^-1 + "
                     "b2 z^-2) / (1 + a1 z^-1 + a2 z^-2); this one has " +
                     std::to_string(arguments.size()) + ", and the box ignored it";
  // Only a list of six can be a SciPy row; any other length gets just the general text.
  if (arguments.size() != 6) {
    return text;
  }
  text += ". A SciPy row b0 b1 b2 a0 a1 a2 has six: leave a0 out";
  const double a0 = sorvane_number(arguments[3]);
  // An a0 of 1 needs no advice on dividing, yet the finished list still follows, as dividing by 1
  // changes nothing. A symbol counts as 0 and so ends the note below without a list.
  if (a0 != 1 && a0 != 0 && std::isfinite(a0)) {
    text += " after dividing the others by it";
  }
  if (a0 == 0 || !std::isfinite(a0)) {
    return text;
  }
  std::string list;
  // Index 3 is a0 itself and is left out. The row 2 4 2 2 1 0.5 gives the values 1, 2, 1, 0.5 and
  // 0.25.
  for (size_t i : {0, 1, 2, 4, 5}) {
    list += (list.empty() ? "" : " ") + number_text(sorvane_number(arguments[i]) / a0);
  }
  return text + ": " + list;
}

// A string in an array of numbers, read as the number or the complex number
// it was meant to be; the parts as real and imaginary, or none.
std::optional<std::pair<double, double>> complex_of(std::string_view text) {
  // Python prints a complex number in parentheses, as in "(1+2j)". The size test keeps "()" from
  // being cut to nothing.
  if (text.size() > 2 && text.front() == '(' && text.back() == ')') {
    text = text.substr(1, text.size() - 2);
  }
  if (text.empty() || (text.back() != 'j' && text.back() != 'i')) {
    return std::nullopt;
  }
  text.remove_suffix(1);
  size_t split = std::string_view::npos;
  // Searches from the right for the sign between the parts, skipping signs of exponents:
  // "1e-3+2e-4" splits at the "+". Index 0 is not visited, so the sign of a purely imaginary "-2"
  // is no split.
  for (size_t i = text.size(); i-- > 1;) {
    if ((text[i] == '+' || text[i] == '-') && text[i - 1] != 'e' && text[i - 1] != 'E') {
      split = i;
      break;
    }
  }
  const std::string_view real = split == std::string_view::npos ? "0" : text.substr(0, split);
  std::string imaginary(split == std::string_view::npos ? text : text.substr(split));
  // A bare unit stands for one: "1-j" leaves "-", which becomes "-1", and "j" alone becomes 0 and
  // 1.
  if (imaginary.empty() || imaginary == "+" || imaginary == "-") {
    imaginary += '1';
  }
  const std::optional<double> re = number_of(real);
  const std::optional<double> im = number_of(imaginary);
  // Both parts must be numbers, which turns away ordinary words that happen to end in i or j: "pi"
  // leaves "p".
  if (!re || !im) {
    return std::nullopt;
  }
  return std::pair{*re, *im};
}

// Expects an entry with at least one string that reads as a number or a complex number, as
// sorvane_dictionary_file_notes ensures; otherwise the note would count 0 numbers and rewritten
// could be empty.
std::string file_note(const DictionaryEntry &entry) {
  std::vector<std::string> numbers;
  std::vector<std::string> complexes;
  std::vector<double> rewritten;
  // A rewritten array is shown only when every value has one reading.
  bool rewritable = true;
  for (const Value &value : entry.values) {
    const auto *text = std::get_if<std::string>(&value);
    if (text == nullptr) {
      rewritten.push_back(sorvane_number(value));
    } else if (const std::optional<double> number = number_of(*text)) {
      numbers.push_back(json_string(*text));
      rewritten.push_back(*number);
    } else if (const auto parts = complex_of(*text)) {
      complexes.push_back(json_string(*text));
      // A complex number takes two places, real part first, the order in which "zeroes" and
      // "poles" hold their pairs.
      rewritten.push_back(parts->first);
      rewritten.push_back(parts->second);
    } else {
      // One text without a reading rules out the rewritten array, but the loop goes on so that the
      // counts and examples cover every value.
      rewritable = false;
    }
  }
  const auto examples = [](const std::vector<std::string> &texts) {
    std::string text;
    // Four texts show three and then ", ...", which keeps the note short for a long array.
    for (size_t i = 0; i < texts.size() && i < 3; ++i) {
      text += (i > 0 ? ", " : "") + texts[i];
    }
    return text + (texts.size() > 3 ? ", ..." : "");
  };
  const std::string key = "key " + json_string(entry.key) + " holds ";
  // One complex string decides the note for the whole key; strings that are plain numbers are then
  // neither counted nor shown.
  if (!complexes.empty()) {
    const bool roots = entry.key == "zeroes" || entry.key == "poles";
    const std::string advice = roots
                                   ? ": write the real and imaginary parts in turn, without quotes"
                                   : ": coefficients are real numbers, written without quotes";
    // For "poles" holding "0.5+0.5j" and "0.5-0.5j" the note ends with the values 0.5, 0.5, 0.5,
    // -0.5. If a value is already a number, the array is not shown.
    return key + count_text(complexes.size(), "complex number", "complex numbers") +
           (complexes.size() == 1 ? " written as a string (" : " written as strings (") +
           examples(complexes) + "), which a sorvane box takes as 0" + advice +
           (roots && rewritable && numbers.size() + complexes.size() == entry.values.size()
                ? ": " + values_text(rewritten)
                : "");
  }
  // The gain is read only as one number: a string leaves the zero-pole
  // form without it.
  const char *effect = entry.key == "gain" ? "), which a sorvane box does not read as a gain: "
                                           : "), which a sorvane box takes as 0: ";
  std::string advice =
      numbers.size() == 1 ? "write it without quotes" : "write them without quotes";
  // A value that is not an array is shown without brackets. front() is valid because at least one
  // string was read as a number.
  if (rewritable) {
    advice = "write " +
             (entry.is_array ? values_text(rewritten) : json_number_text(rewritten.front())) +
             " without quotes";
  }
  return key + count_text(numbers.size(), "number", "numbers") +
         (numbers.size() == 1 ? " written as a string (" : " written as strings (") +
         examples(numbers) + effect + advice;
}

} // namespace

std::string_view sorvane_closest_key(std::string_view key) {
  // Aliases go first because edit distance cannot find them: for a one-letter key such as "b" the
  // limit below is 0 edits.
  for (const auto &[alias, meant] : key_aliases) {
    if (key == alias) {
      return meant;
    }
  }
  // Short keys get little room, or nearly any word would match: "pole" allows 4 / 3 = 1 edit,
  // enough to reach "poles". Keys of nine or more characters allow three.
  const size_t allowed = std::min<size_t>(3, key.size() / 3);
  std::string_view best;
  // Starting one above the limit lets the single test in the loop enforce it too. On a tie the
  // earlier name stays, and without a match best stays empty.
  size_t best_distance = allowed + 1;
  for (std::string_view name : sorvane_dictionary_keys) {
    const size_t distance = edit_distance(key, name);
    if (distance < best_distance) {
      best = name;
      best_distance = distance;
    }
  }
  return best;
}

std::vector<std::string> sorvane_word_notes(std::span<const std::string_view> words) {
  std::vector<std::string> notes;
  size_t more = 0;
  for (std::string_view word : words) {
    // A word like "abc" passes without a note, as it may be meant as a symbol; "0.5" passes as a
    // number. "0,5" and "10Hz" are noted.
    if (!starts_like_number(word) || is_number_word(word)) {
      continue;
    }
    // Past the limit the words are only counted: seven such words give five notes and a last one
    // for the other two.
    if (notes.size() == most_word_notes) {
      ++more;
      continue;
    }
    notes.push_back(in_quotes(word) +
                    " is not a number: it is sent as a symbol, which the box takes as 0; " +
                    word_advice(word));
  }
  if (more > 0) {
    notes.push_back("and " + count_text(more, "word", "words") +
                    " more that look like numbers but are not");
  }
  return notes;
}

std::vector<std::string> sorvane_message_notes(std::string_view selector,
                                               std::span<const Value> arguments,
                                               const NamedDictionary &named) {
  // A list of exactly five values falls through to the empty result, even if some are symbols;
  // sorvane_word_notes deals with those.
  if (selector == "list" && arguments.size() != sorvane_biquad_names.size()) {
    return {list_note(arguments)};
  }
  if (selector == "dictionary" && arguments.size() == 1) {
    // Only a symbol can name a dictionary, so a number as argument gives no note here.
    if (const auto *name = std::get_if<std::string>(&arguments[0])) {
      return dictionary_notes(*name, named);
    }
  }
  return {};
}

std::optional<std::string> sorvane_numpoints_note(int64_t numpoints) {
  if (numpoints > sorvane_max_points) {
    return "numpoints " + std::to_string(numpoints) + " is above " +
           std::to_string(sorvane_max_points) + ", the most one list carries: every list has " +
           std::to_string(sorvane_max_points) + " values";
  }
  // 0 gets no note, although it leaves every list empty as well.
  if (numpoints < 0) {
    return "numpoints " + std::to_string(numpoints) +
           " is below 0: every list is empty; give a number of points from 1 to " +
           std::to_string(sorvane_max_points);
  }
  return std::nullopt;
}

std::vector<std::string> sorvane_dictionary_file_notes(std::span<const DictionaryEntry> entries) {
  // The keys whose values are meant as numbers. Texts under "schema" and the other keys are left
  // alone.
  constexpr std::array<std::string_view, 5> number_keys = {"numerator", "denominator", "gain",
                                                           "zeroes", "poles"};
  std::vector<std::string> notes;
  for (const DictionaryEntry &entry : entries) {
    if (std::find(number_keys.begin(), number_keys.end(), entry.key) == number_keys.end()) {
      continue;
    }
    // One readable string is enough for a note on the key, and it gives file_note the value it
    // relies on. An entry whose strings are all ordinary words gets none.
    const bool meant_as_number =
        std::any_of(entry.values.begin(), entry.values.end(), [](const Value &value) {
          const auto *text = std::get_if<std::string>(&value);
          return text != nullptr && (number_of(*text) || complex_of(*text));
        });
    if (meant_as_number) {
      notes.push_back(file_note(entry));
    }
  }
  return notes;
}
