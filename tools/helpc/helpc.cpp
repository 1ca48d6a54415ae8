// The help compiler (see README.md): parse the markup into topics, fonts,
// formats, keywords, links and pictures, then lay the file out as texts,
// pictures, string pool, the nine tables and the trailer.
#include "tools/helpc/helpc.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>

#include "base/words.h"
#include "macro/rle.h"

namespace {

// Style bit for fonts that links may use; bits 1, 2 and 4 are bold, italic and underline, and
// link_font picks the first font carrying this bit.
constexpr uint32_t kLinkStyle = 8;

// Size is in tenths of a point, so the default 100 is 10 points.
struct Font {
  std::string face;
  uint32_t style = 0, size = 100;
};
// Indents are in twips; tabs are strictly rising and number at most 17 so that they fit the
// 23-word format record written by layout.
struct Format {
  uint32_t first = 0, left = 0;
  std::vector<uint32_t> tabs;
};
// position is the byte offset in the topic's text at the moment the keyword was declared, so it
// marks the text that follows it.
struct Keyword {
  std::string name;
  uint32_t topic, position;
};
// The topic name and the optional part after '#'; line is kept so errors found during layout name
// the source line of the {link}.
struct LinkRequest {
  std::string topic, keyword;
  int line;
};
struct Topic {
  std::string name;
  std::string text;
};
// stored holds the RLE-compressed bytes and expanded the size of the file before compression.
struct Image {
  std::vector<uint8_t> stored;
  uint32_t expanded;
};

// Topic, keyword and @start names are all compared through this, so they match without regard to
// case.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The words of a source line: any white space separates them.
constexpr WordRules kSourceWords{.separators = " \t\n\v\f\r"};

// At most nine digits keeps the value below 2^32, so stoul cannot throw or overflow; an empty
// string or any non-digit is refused.
bool number(const std::string& s, uint32_t* out) {
  if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  *out = static_cast<uint32_t>(std::stoul(s));
  return true;
}

// Little-endian: 0x01020304 goes out as 04 03 02 01.
void put32(std::vector<uint8_t>& f, uint32_t x) {
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Collects topics, fonts, formats, keywords, links and images line by line, then layout turns them
// into the file; one Compiler serves one compile.
class Compiler {
 public:
  Compiler(const std::string& base, std::vector<HelpcDiag>& diags, const HelpcKeys* keys)
      : base_(base), diags_(diags), keys_(keys) {}

  // One trailing newline is dropped, so "a\n" is one line, not two; an empty source still runs one
  // empty line and then fails with "no @topic".
  bool run(std::string_view source, std::vector<uint8_t>& out) {
    if (!source.empty() && source.back() == '\n') source.remove_suffix(1);  // no empty paragraph after the last line
    int line_no = 0;
    size_t at = 0;
    while (at <= source.size()) {
      size_t end = source.find('\n', at);
      if (end == std::string_view::npos) end = source.size();
      std::string_view line = source.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++line_no;
      // Set before the line is handled so that every error() it raises carries this line number.
      line_ = line_no;
      this->line(line);
      if (end == source.size()) break;
      at = end + 1;
    }
    if (in_link_) error("a {link} is not closed");
    finish_topic();
    if (topics_.empty()) error("no @topic");
    // Layout is skipped once any diagnostic exists, since diags_ is the caller's vector.
    if (!diags_.empty()) return false;
    return layout(out);
  }

 private:
  void error(const std::string& m) { diags_.push_back({line_, m}); }

  void line(std::string_view l) {
    // '#' lines are comments; before the first @topic only blank lines are accepted.
    if (!l.empty() && l[0] == '#') return;
    if (!l.empty() && l[0] == '@') return directive(l);
    if (topics_.empty()) {
      if (!split_words(l, kSourceWords).empty()) error("text before the first @topic");
      return;
    }
    // Lines of a topic are joined with '\n', so the text has no newline before its first line or
    // after its last.
    if (!first_line_) topics_.back().text += '\n';
    first_line_ = false;
    text(l);
  }

  // w[0] always exists here because the line starts with '@'. Names are cut from the line itself,
  // so blanks inside a name are kept.
  void directive(std::string_view l) {
    const auto w = split_words(l, kSourceWords);
    const std::string& d = w[0];
    uint32_t n = 0;
    if (d == "@topic" && w.size() >= 2) {
      finish_topic();
      const std::string name(l.substr(l.find(w[1])));
      for (const auto& t : topics_)
        if (lower(t.name) == lower(name)) error("topic \"" + name + "\" is defined twice");
      topics_.push_back({name, {}});
      first_line_ = true;
      // Every topic starts in font 0; font_ is what {/link} switches back to.
      font_ = 0;
    } else if (d == "@keyword" && w.size() >= 2) {
      if (topics_.empty()) return error("@keyword before the first @topic");
      keyword(std::string(l.substr(l.find(w[1]))));
    } else if (d == "@start" && w.size() >= 2) {
      start_ = std::string(l.substr(l.find(w[1])));
    } else if (d == "@font" && w.size() >= 4 && number(w[1], &n)) {
      // The index must equal the current count, so fonts are declared as 0, 1, 2 in order; the
      // same holds for formats and images.
      if (n != fonts_.size()) return error("fonts are numbered 0, 1, 2... in order");
      Font f;
      f.face = w[2];
      if (!number(w[3], &f.size)) return error("a font size is a number (tenths of a point)");
      for (size_t i = 4; i < w.size(); ++i) {
        if (w[i] == "bold")
          f.style |= 1;
        else if (w[i] == "italic")
          f.style |= 2;
        else if (w[i] == "underline")
          f.style |= 4;
        else if (w[i] == "link")
          f.style |= kLinkStyle;
        else
          return error("unknown font style \"" + w[i] + "\"");
      }
      fonts_.push_back(f);
    } else if (d == "@format" && w.size() >= 4 && number(w[1], &n)) {
      if (n != formats_.size()) return error("formats are numbered 0, 1, 2... in order");
      Format f;
      if (!number(w[2], &f.first) || !number(w[3], &f.left)) return error("indents are numbers of twips");
      for (size_t i = 4; i < w.size(); ++i) {
        uint32_t t = 0;
        if (!number(w[i], &t) || (!f.tabs.empty() && t <= f.tabs.back())) return error("tabs are rising numbers");
        f.tabs.push_back(t);
      }
      if (f.tabs.size() > 17) return error("at most 17 tabs");
      formats_.push_back(f);
    } else if (d == "@image" && w.size() == 3 && number(w[1], &n)) {
      if (n != images_.size()) return error("images are numbered 0, 1, 2... in order");
      std::ifstream in(base_ + "/" + w[2], std::ios::binary);
      if (!in) return error("image file \"" + w[2] + "\" cannot be read");
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      Image im;
      im.expanded = static_cast<uint32_t>(bytes.size());
      // rle_compress is called twice: with a null target it gives the compressed size, then it
      // fills the sized buffer.
      im.stored.resize(rle_compress(nullptr, bytes));
      rle_compress(im.stored.data(), bytes);
      images_.push_back(std::move(im));
    } else {
      error("unknown or incomplete directive \"" + d + "\"");
    }
  }

  void keyword(const std::string& name) {
    keywords_.push_back(
        {name, static_cast<uint32_t>(topics_.size() - 1), static_cast<uint32_t>(topics_.back().text.size())});
  }

  // For example escape('c', 3) appends "\x01c3 ".
  void escape(char code, uint32_t n) {
    // The blank after the number is taken with the escape.
    topics_.back().text += std::string("\x01") + code + std::to_string(n) + " ";
  }

  void text(std::string_view l) {
    std::string& t = topics_.back().text;
    for (size_t i = 0; i < l.size(); ++i) {
      const char c = l[i];
      // A backslash takes the next character literally, and "\t" becomes a tab; a backslash at the
      // end of a line falls through and is kept.
      if (c == '\\' && i + 1 < l.size()) {
        const char e = l[++i];
        t += e == 't' ? '\t' : e;
        continue;
      }
      // A literal 0x01 is doubled so that it cannot be read as the start of an escape.
      if (c == '\x01') {
        t += "\x01\x01";
        continue;
      }
      if (c == '}') {
        error("a \"}\" without its \"{\"");
        continue;
      }
      if (c != '{') {
        t += c;
        continue;
      }
      const size_t close = l.find('}', i);
      if (close == std::string_view::npos) {
        // The rest of the line is dropped after an unclosed '{'.
        error("a \"{\" is not closed on its line");
        return;
      }
      inline_tag(std::string(l.substr(i + 1, close - i - 1)));
      i = close;
    }
  }

  void inline_tag(const std::string& tag) {
    const auto w = split_words(tag, kSourceWords);
    uint32_t n = 0;
    if (w.size() == 2 && w[0] == "f" && number(w[1], &n)) {
      if (n >= font_count()) return error("no font " + w[1]);
      font_ = n;
      escape('c', n);
    } else if (w.size() == 2 && w[0] == "p" && number(w[1], &n)) {
      // With no @format, only format 0 (the default one layout adds) is accepted.
      if (n >= std::max<size_t>(formats_.size(), 1)) return error("no format " + w[1]);
      escape('p', n);
    } else if (w.size() == 2 && w[0] == "pic" && number(w[1], &n)) {
      if (n >= images_.size()) return error("no image " + w[1] + " (declare it with @image first)");
      escape('b', n);
    } else if (w.size() >= 2 && w[0] == "kw") {
      keyword(tag.substr(tag.find(w[1])));
    } else if (w.size() >= 2 && w[0] == "link") {
      if (in_link_) return error("a {link} inside a {link}");
      const std::string target = tag.substr(tag.find(w[1]));
      const size_t hash = target.find('#');
      links_.push_back({target.substr(0, hash), hash == std::string::npos ? "" : target.substr(hash + 1), line_});
      in_link_ = true;
      // The link font is remembered, and {/link} restores font_, the font that was in effect
      // before the link.
      link_font_ = link_font();
      escape('c', link_font_);
    } else if (w.size() >= 2 && (w[0] == "keys" || (w[0] == "key" && w.size() == 2))) {
      key_texts(w);
    } else if (w.size() == 1 && w[0] == "/link") {
      if (!in_link_) return error("{/link} without {link}");
      in_link_ = false;
      // The 'l' escape carries the index of the link request, which is also its index in the links
      // table.
      escape('l', static_cast<uint32_t>(links_.size() - 1));
      escape('c', font_);
    } else {
      error("unknown tag {" + tag + "}");
    }
  }

  // {keys CMD...}: every key bound to the commands, in their order; {key
  // CMD}: the command's first key. A command without a key is an error, so
  // a help that names a key no binding has does not build.
  void key_texts(const std::vector<std::string>& w) {
    // used receives every folded name before the lookup, including names that turn out to have no
    // key; each key is added after ", ", and {key} stops at a command's first key.
    if (!keys_) return error("{" + w[0] + "} needs a key table (helpc --keys)");
    std::string out;
    for (size_t i = 1; i < w.size(); ++i) {
      const std::string name = helpc_fold(w[i]);
      if (keys_->used) keys_->used->insert(name);
      const auto it = keys_->by_command.find(name);
      if (it == keys_->by_command.end() || it->second.empty()) return error("no key runs \"" + w[i] + "\"");
      for (const std::string& k : it->second) {
        if (!out.empty()) out += ", ";
        out += k;
        if (w[0] == "key") break;
      }
    }
    for (char c : out) topics_.back().text += c == '\x01' ? std::string("\x01\x01") : std::string(1, c);
  }

  // With no @font lines, the two default fonts that layout adds are counted.
  size_t font_count() const { return fonts_.empty() ? 2 : fonts_.size(); }

  uint32_t link_font() {
    if (fonts_.empty()) return 1;  // the default table's link font
    for (size_t i = 0; i < fonts_.size(); ++i)
      if (fonts_[i].style & kLinkStyle) return static_cast<uint32_t>(i);
    error("a {link} needs a font with the link style");
    return 0;
  }

  void finish_topic() {
    // A link left open does not carry into the next topic; clearing the flag keeps the next {link}
    // from being reported as nested.
    if (in_link_) {
      error("a {link} is not closed at the end of its topic");
      in_link_ = false;
    }
  }

  bool layout(std::vector<uint8_t>& f) {
    // Defaults: a plain font 0 and a link font 1 of the same face, and one format with zero
    // indents and no tabs.
    if (fonts_.empty()) fonts_ = {{"Helvetica", 0, 100}, {"Helvetica", kLinkStyle, 100}};
    if (formats_.empty()) formats_.push_back({});
    // Link targets: a topic by name, at 0 or at one of its keywords.
    std::vector<std::pair<uint32_t, uint32_t>> links;
    for (const auto& l : links_) {
      line_ = l.line;
      int32_t topic = -1;
      for (size_t i = 0; i < topics_.size(); ++i)
        if (lower(topics_[i].name) == lower(l.topic)) topic = static_cast<int32_t>(i);
      if (topic < 0) {
        error("a link to the unknown topic \"" + l.topic + "\"");
        continue;
      }
      // A link without a keyword, or to a keyword that is not found, points at position 0, the
      // start of the topic.
      uint32_t pos = 0;
      if (!l.keyword.empty()) {
        bool found = false;
        for (const auto& k : keywords_)
          if (k.topic == static_cast<uint32_t>(topic) && lower(k.name) == lower(l.keyword)) {
            pos = k.position;
            found = true;
            break;
          }
        if (!found) error("topic \"" + l.topic + "\" has no keyword \"" + l.keyword + "\"");
      }
      links.emplace_back(static_cast<uint32_t>(topic), pos);
    }
    // Entries of one keyword name stand together.
    std::stable_sort(keywords_.begin(), keywords_.end(),
                     [](const Keyword& a, const Keyword& b) { return lower(a.name) < lower(b.name); });
    // 0xFFFFFFFF means no start keyword; otherwise start indexes the sorted keyword table, which
    // is why it is looked up after the sort.
    uint32_t start = 0xFFFFFFFF;
    if (!start_.empty()) {
      for (size_t i = 0; i < keywords_.size() && start == 0xFFFFFFFF; ++i)
        if (lower(keywords_[i].name) == lower(start_)) start = static_cast<uint32_t>(i);
      if (start == 0xFFFFFFFF) error("@start names no keyword: \"" + start_ + "\"");
    }
    if (!diags_.empty()) return false;

    // The layout is: topic texts, compressed images, string pool, the tables, and last the 20-word
    // trailer, whose fixed 80 bytes end the file.
    f.clear();
    std::vector<uint32_t> text_at;
    for (const auto& t : topics_) {
      text_at.push_back(static_cast<uint32_t>(f.size()));
      f.insert(f.end(), t.text.begin(), t.text.end());
    }
    std::vector<uint32_t> image_at;
    for (const auto& im : images_) {
      image_at.push_back(static_cast<uint32_t>(f.size()));
      f.insert(f.end(), im.stored.begin(), im.stored.end());
    }
    std::string pool;
    std::map<std::string, uint32_t> pooled;
    // Each distinct string is stored once with a terminating NUL, and its pool offset is returned.
    auto intern = [&](const std::string& s) {
      auto it = pooled.find(s);
      if (it != pooled.end()) return it->second;
      const uint32_t off = static_cast<uint32_t>(pool.size());
      pool += s;
      pool += '\0';
      pooled.emplace(s, off);
      return off;
    };
    std::vector<uint32_t> faces;
    std::vector<uint32_t> font_face;
    // Faces are kept as a table of distinct pool offsets, and each font refers to one by index:
    // Helvetica, Times, Helvetica gives faces [H, T] and indexes 0, 1, 0.
    for (const auto& ft : fonts_) {
      const uint32_t off = intern(ft.face);
      auto it = std::find(faces.begin(), faces.end(), off);
      font_face.push_back(static_cast<uint32_t>(it - faces.begin()));
      if (it == faces.end()) faces.push_back(off);
    }
    std::vector<uint32_t> keyword_names, topic_names;
    for (const auto& k : keywords_) keyword_names.push_back(intern(k.name));
    for (const auto& t : topics_) topic_names.push_back(intern(t.name));

    uint32_t trailer[20] = {};
    trailer[0] = 1000;
    trailer[1] = start;
    // Called before its table is written, so word+1 gets the offset where the table begins and
    // word gets its entry count (bytes, for the pool).
    auto table = [&](int word, uint32_t count) {
      trailer[word] = count;
      trailer[word + 1] = static_cast<uint32_t>(f.size());
    };
    table(4, static_cast<uint32_t>(pool.size()));
    f.insert(f.end(), pool.begin(), pool.end());
    table(2, static_cast<uint32_t>(keywords_.size()));
    for (size_t i = 0; i < keywords_.size(); ++i) {
      put32(f, keyword_names[i]);
      put32(f, keywords_[i].topic);
      put32(f, keywords_[i].position);
    }
    table(6, static_cast<uint32_t>(links.size()));
    for (const auto& [t, p] : links) {
      put32(f, t);
      put32(f, p);
    }
    table(8, static_cast<uint32_t>(topics_.size()));
    for (size_t i = 0; i < topics_.size(); ++i) {
      put32(f, topic_names[i]);
      put32(f, text_at[i]);
      put32(f, static_cast<uint32_t>(topics_[i].text.size()));
    }
    table(10, static_cast<uint32_t>(fonts_.size()));
    for (size_t i = 0; i < fonts_.size(); ++i) {
      put32(f, font_face[i]);
      put32(f, fonts_[i].style);
      put32(f, fonts_[i].size);
      // Font records are four words; the last is always 0.
      put32(f, 0);
    }
    table(12, static_cast<uint32_t>(formats_.size()));
    for (const auto& fm : formats_) {
      // Words 2 and 3 hold the indents, word 5 the tab count, and words 6 to 22 the tabs; all
      // other words stay 0.
      uint32_t w[23] = {};
      w[2] = fm.first;
      w[3] = fm.left;
      w[5] = static_cast<uint32_t>(fm.tabs.size());
      for (size_t i = 0; i < fm.tabs.size(); ++i) w[6 + i] = fm.tabs[i];
      for (uint32_t x : w) put32(f, x);
    }
    table(14, static_cast<uint32_t>(faces.size()));
    for (uint32_t off : faces) put32(f, off);
    // Words 16 and 17 name an empty table at the current offset.
    table(16, 0);
    table(18, static_cast<uint32_t>(images_.size()));
    for (size_t i = 0; i < images_.size(); ++i) {
      put32(f, image_at[i]);
      put32(f, static_cast<uint32_t>(images_[i].stored.size()));
      put32(f, images_[i].expanded);
    }
    for (uint32_t x : trailer) put32(f, x);
    return true;
  }

  // Source line of the current error; set per line by run and per link in layout.
  std::string base_;
  std::vector<HelpcDiag>& diags_;
  const HelpcKeys* keys_;
  int line_ = 0;
  std::vector<Topic> topics_;
  std::vector<Font> fonts_;
  std::vector<Format> formats_;
  std::vector<Keyword> keywords_;
  std::vector<LinkRequest> links_;
  std::vector<Image> images_;
  std::string start_;
  // True until the first line of the current topic has been added.
  bool first_line_ = true;
  bool in_link_ = false;
  uint32_t font_ = 0, link_font_ = 0;
};

}  // namespace

// For example "Save_File" becomes "save-file".
std::string helpc_fold(std::string_view name) {
  std::string s(name);
  for (char& c : s) c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool helpc_compile(std::string_view source, const std::string& base_dir, std::vector<uint8_t>& out,
                   std::vector<HelpcDiag>& diags, const HelpcKeys* keys) {
  // A fresh Compiler per call, so no state carries from one compile to the next.
  Compiler c(base_dir, diags, keys);
  return c.run(source, out);
}
