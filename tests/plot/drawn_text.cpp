// Reading back the texts of a figure's SVG and measuring their boxes.
#include "drawn_text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace {

// Of each character, in ems: its advance and how far its ink reaches above
// and below the baseline.
struct Glyph {
  double advance = 0;
  double above = 0;
  double below = 0;
};

// Asks fontconfig for its best match to sans-serif. The two substitute calls must come before
// FcFontMatch, which expects a pattern already filled in from the configuration and the defaults.
// Everything taken from fontconfig is released before the check for an empty name, so the throw
// leaves nothing behind.
std::string sans_serif_file() {
  FcConfig *config = FcInitLoadConfigAndFonts();
  FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("sans-serif"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern *match = FcFontMatch(config, pattern, &result);
  std::string file;
  FcChar8 *name = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch) {
    // The name points into the match, so it is copied before FcPatternDestroy frees it.
    file = reinterpret_cast<const char *>(name);
  }
  if (match != nullptr) {
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  FcFini();
  if (file.empty()) {
    throw std::runtime_error("fontconfig finds no sans-serif font");
  }
  return file;
}

// The font, open for as long as the tests run.
class Font {
public:
  Font() {
    const std::string file = sans_serif_file();
    if (FT_Init_FreeType(&library_) != 0) {
      throw std::runtime_error("FreeType does not start");
    }
    if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) {
      // A constructor that throws gets no destructor call, so the library is released here by
      // hand.
      FT_Done_FreeType(library_);
      throw std::runtime_error("FreeType cannot read " + file);
    }
  }
  ~Font() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  Font(const Font &) = delete;
  Font &operator=(const Font &) = delete;

  // Looks a character up in the font once and keeps the result. The reference stays valid because
  // std::map does not move its elements when others are added. A character that fails to load is
  // kept too, as a Glyph of zeroes with neither width nor ink.
  const Glyph &glyph(char32_t code) {
    const auto found = glyphs_.find(code);
    if (found != glyphs_.end()) {
      return found->second;
    }
    Glyph glyph;
    if (FT_Load_Char(face_, code, FT_LOAD_NO_SCALE) == 0) {
      // Unscaled metrics are in font units, so dividing by units_per_EM gives ems: an advance of
      // 1024 in a font of 2048 units an em is 0.5.
      const double em = face_->units_per_EM;
      const FT_Glyph_Metrics &metrics = face_->glyph->metrics;
      glyph.advance = static_cast<double>(metrics.horiAdvance) / em;
      glyph.above = static_cast<double>(metrics.horiBearingY) / em;
      // Negative when the ink ends above the baseline: a height of 700 less a bearing of 1400
      // gives -700 units. drawn_texts takes the maximum with 0, so such a glyph adds no depth.
      glyph.below = static_cast<double>(metrics.height - metrics.horiBearingY) / em;
    }
    return glyphs_.emplace(code, glyph).first->second;
  }

private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::map<char32_t, Glyph> glyphs_;
};

const Glyph &glyph_of(char32_t code) {
  static Font font;
  return font.glyph(code);
}

// The characters of a text element: PLplot writes each as an entity, inside
// tspan elements. (Searched for by hand: regular expressions are slow
// under valgrind.)
std::u32string decode_entities(std::string_view text) {
  std::u32string plain;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const size_t end = text.find('>', i);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (text.substr(i, 3) == "&#x") {
      const size_t end = text.find(';', i);
      // For &#x41; at i = 0 the semicolon is at 5, the two digits from 3 on are 41, and base 16
      // makes them U+0041, the letter A.
      plain += static_cast<char32_t>(
          std::stoul(std::string(text.substr(i + 3, end - i - 3)), nullptr, 16));
      i = end + 1;
    } else {
      plain += static_cast<char32_t>(static_cast<unsigned char>(text[i]));
      ++i;
    }
  }
  return plain;
}

// The value of the attribute, which follows white space; empty when the
// element has none.
std::string attribute(std::string_view element, std::string_view name) {
  const std::string key = std::string(name) + "=\"";
  for (size_t at = element.find(key); at != std::string_view::npos;
       at = element.find(key, at + 1)) {
    // Without this check a search for x would also stop inside a longer attribute name that ends
    // in x; the loop goes on from the next character instead.
    if (at > 0 && std::isspace(static_cast<unsigned char>(element[at - 1])) != 0) {
      const size_t start = at + key.size();
      return std::string(element.substr(start, element.find('"', start) - start));
    }
  }
  return {};
}

// A missing attribute counts as 0, which is also SVG's default for the x and y of a text.
double number_attribute(std::string_view element, std::string_view name) {
  const std::string value = attribute(element, name);
  return value.empty() ? 0 : std::stod(value);
}

} // namespace

std::vector<DrawnText> drawn_texts(const std::string &svg) {
  // The page is flipped once: y runs up from its bottom.
  if (svg.find("transform=\"matrix(1 0 0 -1 0 ") == std::string::npos) {
    throw std::runtime_error("not an SVG of PLplot's svg device");
  }
  std::vector<DrawnText> texts;
  for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at)) {
    const size_t head_end = svg.find('>', at);
    const size_t close = svg.find("</text>", head_end);
    if (head_end == std::string::npos || close == std::string::npos) {
      throw std::runtime_error("a text element without its end");
    }
    const std::string_view head = std::string_view(svg).substr(at, head_end + 1 - at);
    const std::string_view body = std::string_view(svg).substr(head_end + 1, close - head_end - 1);
    at = close;
    DrawnText drawn;
    const std::u32string characters = decode_entities(body);
    for (const char32_t c : characters) {
      drawn.text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    drawn.symbol = characters.size() == 1 && characters[0] >= 0x80 ? characters[0] : 0;
    const double size = number_attribute(head, "font-size");
    double width = 0;
    double above = 0;
    double below = 0;
    for (const char32_t c : characters) {
      const Glyph &glyph = glyph_of(c);
      width += glyph.advance * size;
      if (c != U' ') {
        above = std::max(above, glyph.above * size);
        below = std::max(below, glyph.below * size);
      }
    }
    // In the text's own frame x runs along the baseline and y down from
    // the anchor; the transform places that frame on the page.
    const std::string anchor = attribute(head, "text-anchor");
    // The anchor says which point of the text x is: with x = 100 and a width of 40 the text starts
    // at 100, at 80 for middle and at 60 for end.
    const double start = number_attribute(head, "x") - (anchor == "middle" ? width / 2
                                                        : anchor == "end"  ? width
                                                                           : 0);
    const double baseline = number_attribute(head, "y");
    // The identity stays when there is no transform: the stream is then at its end, and the
    // extractions that fail there leave the values alone.
    std::array<double, 6> m{1, 0, 0, 1, 0, 0};
    std::istringstream matrix(attribute(head, "transform"));
    matrix.ignore(7); // "matrix("
    for (double &value : m) {
      matrix >> value;
    }
    drawn.left = drawn.bottom = std::numeric_limits<double>::infinity();
    drawn.right = drawn.top = -std::numeric_limits<double>::infinity();
    // All four corners are needed because a text may be rotated. With m = 0 1 -1 0, a quarter
    // turn, u becomes y, and the text's width is the height of its box.
    for (const double u : {start, start + width}) {
      for (const double v : {baseline - above, baseline + below}) {
        const double x = m[0] * u + m[2] * v + m[4];
        const double y = m[1] * u + m[3] * v + m[5];
        drawn.left = std::min(drawn.left, x);
        drawn.right = std::max(drawn.right, x);
        drawn.bottom = std::min(drawn.bottom, y);
        drawn.top = std::max(drawn.top, y);
      }
    }
    // Texts without ink, such as blanks alone, have no box to collide with.
    if (above + below > 0) {
      texts.push_back(std::move(drawn));
    }
  }
  return texts;
}

std::vector<std::pair<size_t, size_t>> overlapping(const std::vector<DrawnText> &texts,
                                                   double gap) {
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const DrawnText &a = texts[i];
      const DrawnText &b = texts[j];
      if (a.symbol != 0 && b.symbol != 0) {
        continue;
      }
      // Boxes are apart when they leave at least the gap on one of the four sides: with a gap of
      // 2, a.right = 10 and b.left = 12 are apart, 10 and 11 are not.
      const bool apart = a.right + gap <= b.left || b.right + gap <= a.left ||
                         a.top + gap <= b.bottom || b.top + gap <= a.bottom;
      if (!apart) {
        pairs.emplace_back(i, j);
      }
    }
  }
  return pairs;
}
