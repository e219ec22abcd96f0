// dicgen.h -- deterministic dictionaries (and equivalent peer grammars) for the benchmarks.
// Every generator draws from its own fixed-seed generator, so a shape is the same file
// on every run and every machine.
#ifndef ZOP_BENCH_DICGEN_H
#define ZOP_BENCH_DICGEN_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zopbench {

// A small fixed-seed generator for the contents; independent of the engine's own.
struct Lcg {
  uint64_t state;
  explicit Lcg(uint64_t seed) : state(seed) {}
  uint32_t Next(uint32_t n) {  // 0..n-1
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state >> 33) % n);
  }
};

// Lower-case letters only, so that a word reads the same to every peer's parser.
inline std::string Syllables(Lcg& rng, int count) {
  static const char* const kSyllables[] = {"ka", "ki", "ku", "ke", "ko", "sa", "shi", "su",
                                           "se", "so", "ta", "chi", "tsu", "te", "to", "na",
                                           "ni", "nu", "ne", "no", "ma", "mi", "mu", "me"};
  std::string s;
  for (int i = 0; i < count; ++i) s += kSyllables[rng.Next(24)];
  return s;
}

// The grammar of the throughput and bulk comparisons: 20 tags of 10 words, four levels.
// Main (level 1) refers to the six tags of level 2, each of those to the seven tags of
// level 3, each of those to the six word-only tags of level 4. Tag i of level 2, 3 and 4
// is named Bi, Ci and Di. Every maxim is one line.
struct GrammarTag {
  std::string name;
  std::string words[10][4];  // up to four pieces: a literal, or "@Name" for a reference
  int pieces[10];
};

inline void BuildGrammar(GrammarTag (&tags)[20]) {
  const int level_size[4] = {1, 6, 7, 6};
  const int first[4] = {0, 1, 7, 14};
  for (int level = 0; level < 4; ++level) {
    for (int t = 0; t < level_size[level]; ++t) {
      std::string& name = tags[first[level] + t].name;
      if (level == 0) {
        name = "Main";
      } else {
        name = static_cast<char>('A' + level);
        name += std::to_string(t);
      }
    }
  }
  Lcg rng(20);
  for (int level = 0; level < 4; ++level) {
    for (int t = 0; t < level_size[level]; ++t) {
      GrammarTag& tag = tags[first[level] + t];
      for (int w = 0; w < 10; ++w) {
        int n = 0;
        tag.words[w][n++] = Syllables(rng, 2 + static_cast<int>(rng.Next(3)));
        if (level < 3) {
          int refs = level == 0 ? 3 : 2;
          for (int r = 0; r < refs; ++r) {
            int target = first[level + 1] + static_cast<int>(rng.Next(level_size[level + 1]));
            tag.words[w][n++] = "@" + tags[target].name;
          }
        }
        tag.pieces[w] = n;
      }
    }
  }
}

inline std::string GrammarDic() {
  GrammarTag tags[20];
  BuildGrammar(tags);
  std::string out = "#ZopDic 1.00\r\n";
  for (const GrammarTag& tag : tags) {
    out += "*" + tag.name + "\r\n";
    for (int w = 0; w < 10; ++w) {
      std::string line;
      for (int p = 0; p < tag.pieces[w]; ++p) {
        if (p) line += ' ';
        const std::string& piece = tag.words[w][p];
        if (piece[0] == '@') {
          line += '$';
          line.append(piece, 1);
        } else {
          line += piece;
        }
      }
      if (tag.name == "Main") line += " \\n";
      out += line + "\r\n";
    }
  }
  return out;
}

// The same grammar for polygen: S is Main, non-terminals are the tag names.
inline std::string GrammarPolygen() {
  GrammarTag tags[20];
  BuildGrammar(tags);
  std::string out = "S ::= Main ;\n";
  for (const GrammarTag& tag : tags) {
    out += tag.name + " ::=";
    for (int w = 0; w < 10; ++w) {
      if (w) out += " |";
      for (int p = 0; p < tag.pieces[w]; ++p) {
        const std::string& piece = tag.words[w][p];
        out += " " + (piece[0] == '@' ? piece.substr(1) : piece);
      }
    }
    out += " ;\n";
  }
  return out;
}

// The same grammar for Tracery, as JSON: origin is Main.
inline std::string GrammarTracery() {
  GrammarTag tags[20];
  BuildGrammar(tags);
  std::string out = "{";
  for (const GrammarTag& tag : tags) {
    if (tag.name != "Main") out += ",\n";
    out += '"';
    out += tag.name == "Main" ? std::string("origin") : tag.name;
    out += "\":[";
    for (int w = 0; w < 10; ++w) {
      out += w ? ",\"" : "\"";
      for (int p = 0; p < tag.pieces[w]; ++p) {
        const std::string& piece = tag.words[w][p];
        if (p) out += ' ';
        if (piece[0] == '@') {
          out += '#';
          out.append(piece, 1);
          out += '#';
        } else {
          out += piece;
        }
      }
      out += '"';
    }
    out += ']';
  }
  return out + "}\n";
}

// A dictionary of about `bytes` bytes as people write them: tags of 50 words, words of
// 20 to 80 bytes with a reference now and then, some Shift_JIS text, comment lines,
// CR LF line ends. Main, at the end, makes a short maxim.
inline std::string SizedDic(size_t bytes) {
  Lcg rng(bytes);
  std::string out = "#ZopDic 1.00\r\n";
  out.reserve(bytes + 1024);
  int tag = 0;
  while (out.size() < bytes) {
    out += "# block " + std::to_string(tag) + "\r\n";
    out += (tag % 17 == 3 ? "-T" : "*T") + std::to_string(tag) + "\r\n";
    for (int w = 0; w < 50 && out.size() < bytes; ++w) {
      std::string line = Syllables(rng, 8 + static_cast<int>(rng.Next(20)));
      if (rng.Next(4) == 0) line += " $T" + std::to_string(rng.Next(static_cast<uint32_t>(tag) + 1));
      if (rng.Next(3) == 0) line += " \x82\xa0\x82\xa2\x82\xa4";  // あいう
      out += line + "\r\n";
    }
    ++tag;
  }
  return out + "*Main\r\n$T0 $T1 $T2\\n\r\n";
}

// A dictionary of about `bytes` bytes with a misspelt reference in every tag: tags of
// four words named N and five syllables (11 to 16 letters, so that nearly every name is
// within two letters of the length of every other), one word of each referring to another
// tag with two neighbouring letters swapped, a letter left out or one doubled. The names
// are drawn from 24^5, so that even 10 MB declares few of those near a misspelt one. Main, at the
// end, refers to every tag, eight to a word.
inline std::string TagOfNumber(uint32_t n) {
  static const char* const kSyllables[] = {"ka", "ki", "ku", "ke", "ko", "sa", "shi", "su",
                                           "se", "so", "ta", "chi", "tsu", "te", "to", "na",
                                           "ni", "nu", "ne", "no", "ma", "mi", "mu", "me"};
  std::string name = "N";
  for (int d = 0; d < 5; ++d, n /= 24) name += kSyllables[n % 24];
  return name;
}

inline std::string TyposDic(size_t bytes) {
  Lcg rng(bytes + 31);
  std::string out = "#ZopDic 1.00\r\n";
  out.reserve(bytes + 1024);
  uint32_t tags = 0;
  const uint32_t spread = 24 * 24 * 24 * 24 * 24;
  auto name_of = [&](uint32_t t) { return TagOfNumber(t * 7919 % spread); };
  while (out.size() + 15 * tags < bytes) {  // Main takes about 15 bytes a tag
    out += '*';
    out += name_of(tags);
    out += "\r\n";
    for (int w = 0; w < 4; ++w) {
      std::string line = Syllables(rng, 4 + static_cast<int>(rng.Next(5)));
      if (w == 1) {
        std::string typo = name_of(rng.Next(tags + 1));
        size_t at = 1 + rng.Next(static_cast<uint32_t>(typo.size() - 2));
        switch (rng.Next(3)) {
          case 0: std::swap(typo[at], typo[at + 1]); break;
          case 1: typo.erase(at, 1); break;
          default: typo.insert(at, 1, typo[at]);
        }
        line += " $";
        line += typo;
        line += ' ';
        line += Syllables(rng, 2);
      }
      out += line + "\r\n";
    }
    ++tags;
  }
  out += "*Main\r\n";
  for (uint32_t t = 0; t < tags; t += 8) {
    std::string line;
    for (uint32_t r = t; r < t + 8 && r < tags; ++r) {
      line += '$';
      line += name_of(r);
      line += ' ';
    }
    out += line + "\\n\r\n";
  }
  return out;
}

// The dictionaries of one maxim against dictionary size. Every maxim has the same
// shape: Main gives one of its 10 words, which refers to the fixed tag Hero twice and
// to six word tags; each of those gives one word without references.
//   ManyTagsDic(t): t tags in all (at least 10) of 10 words each; Main's references go
//                   to tags spread over the whole dictionary.
//   BigTagDic(w):   Main, Hero, and one tag Big of w words that all six references use.
inline std::string ShapeMain(Lcg& rng, int targets, bool big) {
  std::string out = "*Main\r\n";
  for (int w = 0; w < 10; ++w) {
    std::string line = "$Hero";
    for (int r = 0; r < 6; ++r) {
      line += big ? std::string(" $Big") : " $W" + std::to_string(rng.Next(static_cast<uint32_t>(targets)));
    }
    out += line + " $Hero.\\n\r\n";
  }
  out += "+Hero\r\n";
  for (int w = 0; w < 10; ++w) out += "hero" + std::to_string(w) + Syllables(rng, 2) + "\r\n";
  return out;
}

inline std::string ManyTagsDic(int tags) {
  Lcg rng(static_cast<uint64_t>(tags));
  int word_tags = tags - 2;
  std::string out = "#ZopDic 1.00\r\n";
  for (int t = 0; t < word_tags; ++t) {
    out += "*W" + std::to_string(t) + "\r\n";
    for (int w = 0; w < 10; ++w) out += Syllables(rng, 3 + static_cast<int>(rng.Next(3))) + "\r\n";
  }
  return out + ShapeMain(rng, word_tags, false);
}

inline std::string BigTagDic(int words) {
  Lcg rng(static_cast<uint64_t>(words) + 7);
  std::string out = "#ZopDic 1.00\r\n*Big\r\n";
  for (int w = 0; w < words; ++w) out += Syllables(rng, 3 + static_cast<int>(rng.Next(3))) + "\r\n";
  return out + ShapeMain(rng, 0, true);
}

// One long maxim: Main refers `refs` times to A; A, B and C (repeatable, 10 words each)
// refer 16 times to the next level; D gives words of 16 bytes. The maxim has
// refs * 16^3 words of 16 bytes: 1 MiB for 16 references, 10 MiB for 160.
inline std::string LongMaximDic(int refs) {
  Lcg rng(static_cast<uint64_t>(refs) + 11);
  std::string out = "#ZopDic 1.00\r\n*Main\r\n";
  for (int r = 0; r < refs; ++r) out += "$A";
  out += "\r\n";
  const char* levels[] = {"A", "B", "C", "D"};
  for (int level = 0; level < 3; ++level) {
    out += std::string("-") + levels[level] + "\r\n";
    for (int w = 0; w < 10; ++w) {
      for (int r = 0; r < 16; ++r) out += std::string("$") + levels[level + 1];
      out += "\r\n";
    }
  }
  out += "-D\r\n";
  for (int w = 0; w < 10; ++w) {
    std::string word = Syllables(rng, 8);
    word.resize(15, 'x');
    out += word + " \r\n";  // 16 bytes with the space
  }
  return out;
}

// The dictionary of the scale comparison with Tracery: one tag of 100,000 words and
// 10,000 tags of 10 words; Main refers to the big tag and to five of the small ones.
struct ScaleShape {
  static constexpr int kBigWords = 100000;
  static constexpr int kSmallTags = 10000;
};

inline std::string ScaleDic() {
  Lcg rng(100000);
  std::string out = "#ZopDic 1.00\r\n*Big\r\n";
  for (int w = 0; w < ScaleShape::kBigWords; ++w) out += Syllables(rng, 3) + "\r\n";
  for (int t = 0; t < ScaleShape::kSmallTags; ++t) {
    out += "*S" + std::to_string(t) + "\r\n";
    for (int w = 0; w < 10; ++w) out += Syllables(rng, 3) + "\r\n";
  }
  out += "*Main\r\n";
  Lcg refs(5);
  for (int w = 0; w < 10; ++w) {
    std::string line = "$Big";
    for (int r = 0; r < 5; ++r) line += " $S" + std::to_string(refs.Next(ScaleShape::kSmallTags));
    out += line + " \\n\r\n";
  }
  return out;
}

// The same grammar for Tracery, as JSON: symbols Big, S0.., origin (Main).
inline std::string ScaleTracery() {
  Lcg rng(100000);
  std::string out = "{\"Big\":[";
  for (int w = 0; w < ScaleShape::kBigWords; ++w) {
    out += (w ? ",\"" : "\"") + Syllables(rng, 3) + "\"";
  }
  out += "]";
  for (int t = 0; t < ScaleShape::kSmallTags; ++t) {
    out += ",\n\"S" + std::to_string(t) + "\":[";
    for (int w = 0; w < 10; ++w) out += (w ? ",\"" : "\"") + Syllables(rng, 3) + "\"";
    out += "]";
  }
  out += ",\n\"origin\":[";
  Lcg refs(5);
  for (int w = 0; w < 10; ++w) {
    std::string line = "#Big#";
    for (int r = 0; r < 5; ++r) line += " #S" + std::to_string(refs.Next(ScaleShape::kSmallTags)) + "#";
    out += (w ? ",\"" : "\"") + line + "\"";
  }
  return out + "]}\n";
}

// A Tracery grammar of about bytes bytes for the import's benchmark, as grammars of bots
// are written: symbols of ten rules in six levels, each rule words with references to
// symbols of the next level (with modifiers now and then), the last level words alone,
// and an origin that saves a choice and refers to the first level.
inline std::string ImportTracery(size_t bytes) {
  constexpr int kLevels = 6;
  const int per_level = static_cast<int>(bytes / 420 / kLevels) + 1;
  auto name = [&](int level, uint32_t i) {
    return "S" + std::to_string(level) + "_" + std::to_string(i);
  };
  Lcg rng(11);
  std::string out = "{\"origin\":[";
  for (uint32_t w = 0; w < 10; ++w) {
    out += w ? ",\"" : "\"";
    out += "[hero:#" + name(kLevels - 1, w) + "#]#hero.capitalize# and #" + name(0, w) +
           "#, said #hero#.\"";
  }
  out += "]";
  static const char* const kMods[] = {"", "", "", ".capitalize", ".s", ".a"};
  for (int level = 0; level < kLevels; ++level) {
    for (int t = 0; t < per_level; ++t) {
      out += ",\n\"" + name(level, static_cast<uint32_t>(t)) + "\":[";
      for (int w = 0; w < 10; ++w) {
        std::string rule = Syllables(rng, 2) + " " + Syllables(rng, 3);
        for (int r = 0; level + 1 < kLevels && r < 2; ++r) {
          rule += " #" + name(level + 1, rng.Next(static_cast<uint32_t>(per_level))) +
                  kMods[rng.Next(6)] + "# " + Syllables(rng, 2);
        }
        out += (w ? ",\"" : "\"") + rule + "\"";
      }
      out += "]";
    }
  }
  return out + "}\n";
}

// Writes text to path; returns false when the file cannot be written.
inline bool WriteFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace zopbench

#endif  // ZOP_BENCH_DICGEN_H
