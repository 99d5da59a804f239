// Tokens of a script with its preprocessor: comments, string literals with '' and #nn codes,
// {$I}/{$INCLUDE} files (read from the script's folder and never from outside it unless the host
// allows), {$DEFINE}/{$UNDEF}/{$IFDEF}/{$IFNDEF}/{$ELSE}/{$ENDIF}. Other directives are ignored.
#include <cctype>
#include <cerrno>
#include <optional>
#include <set>

#include "platform/confined_path.h"
#include "platform/files.h"
#include "scripting/script_internal.h"
#include "scripting/script_limits.h"

namespace quelmar::scr {

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

namespace {

constexpr int kMaxIncludeDepth = 16;
constexpr std::size_t kMaxSourceBytes = kMaxScriptSourceBytes;
// Including costs more than its bytes (resolving, opening): a fan-out of small files that include
// each other several times would otherwise take minutes before reaching the byte limit.
constexpr int kMaxIncludes = 256;
constexpr std::size_t kTokensPerPoll = 1u << 16;

struct Lexer {
  const ScriptSourceOptions& options;
  std::vector<std::string>& files;
  std::vector<Token> out;
  std::set<std::string> defines;
  struct Cond {
    bool active;       // this branch's tokens are kept
    bool parentActive; // the enclosing section was active
    bool elseSeen;
  };
  std::vector<Cond> conds;
  std::size_t totalBytes = 0;
  const std::function<void()>& poll; // may throw CompileError to stop the compile
  int includes = 0;
  CompileBudget* budget = nullptr;
  std::optional<TConfinedFolder> folder = std::nullopt; // the script's folder, opened at the first include

  // What a token's text holds beyond the token itself (short texts live inside the string).
  static std::size_t TextBytes(const std::string& text) { return text.size() > 15 ? text.size() + 1 : 0; }

  bool Active() const { return conds.empty() || conds.back().active; }

  [[noreturn]] static void Fail(std::string msg, int row, int col, int file) {
    throw CompileError{std::move(msg), row, col, file};
  }

  // The text of the include file `name`, read beneath the script's folder: the folder is opened
  // once per compile, and the file is opened once relative to it with no link followed on the
  // way, so a name swapped for a link between a check and the read cannot lead outside.
  std::string ReadInclude(const std::string& name, std::string& shownName, int row, int col, int file) {
    namespace fs = std::filesystem;
    if (options.folder.empty()) Fail("Include files are not available for this script", row, col, file);
    const fs::path p(name);
    const bool rooted = p.is_absolute() || p.has_root_name() || p.has_root_directory();
    if (!options.allowIncludeOutsideFolder && rooted)
      Fail("Include file must be inside the script's folder: " + name, row, col, file);
    const std::uint64_t room = kMaxSourceBytes - totalBytes; // refused before a byte is read
    if (!folder) folder.emplace(options.folder.string());
    const auto relative = folder->Beneath(name);
    std::string text;
    int code = 0;
    bool link = false;
    if (relative) {
      shownName = fs::path(*relative).filename().string();
      if (!folder->IsOpen()) Fail("Cannot open include file: " + name, row, col, file);
      // The open's own reason says whether a link stood in the way (ELOOP): asking again would
      // race with a name swapped meanwhile.
      errno = 0;
      code = folder->Read(*relative, text, room);
      link = code != 0 && errno == ELOOP;
    } else if (options.allowIncludeOutsideFolder) {
      // The host lets includes come from anywhere: read by name, still once.
      shownName = p.filename().string();
      code = ReadFileBytes((rooted ? p : options.folder / p).string(), text, room);
    } else {
      Fail("Include file must be inside the script's folder: " + name, row, col, file);
    }
    if (code == IoCode::kFileTooLarge) Fail("Source too large", row, col, file);
    if (code != 0)
      Fail("Cannot open include file: " + name + (link ? " (links are not followed)" : ""), row, col, file);
    return text;
  }

  void Directive(const std::string& body, int row, int col, int file, int depth) {
    // body: the text after "{$" up to the closing brace
    std::size_t i = 0;
    while (i < body.size() && (std::isalnum(static_cast<unsigned char>(body[i])) || body[i] == '_'))
      ++i;
    std::string name = Lower(body.substr(0, i));
    std::string arg = body.substr(i);
    auto trim = [](std::string s) {
      std::size_t a = s.find_first_not_of(" \t\r\n");
      std::size_t b = s.find_last_not_of(" \t\r\n");
      return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    arg = trim(arg);
    std::string key = Lower(arg);
    if (name == "ifdef" || name == "ifndef") {
      bool parent = Active();
      bool def = defines.count(key) > 0;
      conds.push_back({parent && (name == "ifdef" ? def : !def), parent, false});
    } else if (name == "else") {
      if (conds.empty() || conds.back().elseSeen) Fail("Misplaced {$ELSE}", row, col, file);
      conds.back().elseSeen = true;
      conds.back().active = conds.back().parentActive && !conds.back().active;
    } else if (name == "endif") {
      if (conds.empty()) Fail("Misplaced {$ENDIF}", row, col, file);
      conds.pop_back();
    } else if (!Active()) {
      return;
    } else if (name == "define") {
      defines.insert(key);
    } else if (name == "undef") {
      defines.erase(key);
    } else if (name == "i" || name == "include") {
      if (arg.size() >= 2 && arg.front() == '\'' && arg.back() == '\'') arg = arg.substr(1, arg.size() - 2);
      if (arg.empty()) Fail("Missing include file name", row, col, file);
      if (depth >= kMaxIncludeDepth) Fail("Include files nested too deeply", row, col, file);
      if (++includes > kMaxIncludes) Fail("Too many include files", row, col, file);
      if (poll) poll();
      std::string shownName;
      const std::string text = ReadInclude(arg, shownName, row, col, file);
      files.push_back(shownName);
      Lex(text, static_cast<int>(files.size()) - 1, depth + 1);
    }
  }

  // A decimal or "$" hexadecimal integer, or a real, from src[i]; returns the position after it.
  std::size_t LexNumber(std::string_view src, std::size_t i, Token& t) {
    const std::size_t n = src.size();
    const char c = src[i];
    const int tr = t.row, tc = t.col, file = t.file;
    std::size_t j = i;
    if (c == '$') {
      ++j;
      std::uint64_t v = 0;
      while (j < n && std::isxdigit(static_cast<unsigned char>(src[j]))) {
        if (v >> 60) Fail("Integer constant too large", tr, tc, file);
        v = v * 16 +
            static_cast<std::uint64_t>(std::isdigit(static_cast<unsigned char>(src[j]))
                                           ? src[j] - '0'
                                           : std::tolower(static_cast<unsigned char>(src[j])) - 'a' + 10);
        ++j;
      }
      t.kind = Tok::Int;
      t.ival = static_cast<std::int64_t>(v);
    } else {
      while (j < n && std::isdigit(static_cast<unsigned char>(src[j])))
        ++j;
      bool real = false;
      if (j + 1 < n && src[j] == '.' && std::isdigit(static_cast<unsigned char>(src[j + 1]))) {
        real = true;
        ++j;
        while (j < n && std::isdigit(static_cast<unsigned char>(src[j])))
          ++j;
      }
      if (j < n && (src[j] == 'e' || src[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < n && (src[k] == '+' || src[k] == '-')) ++k;
        if (k < n && std::isdigit(static_cast<unsigned char>(src[k]))) {
          real = true;
          j = k;
          while (j < n && std::isdigit(static_cast<unsigned char>(src[j])))
            ++j;
        }
      }
      std::string text(src.substr(i, j - i));
      if (real) {
        t.kind = Tok::Real;
        t.dval = std::strtod(text.c_str(), nullptr);
      } else {
        t.kind = Tok::Int;
        errno = 0;
        unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
        if (errno != 0 || v > static_cast<unsigned long long>(INT64_MAX))
          Fail("Integer constant too large", tr, tc, file);
        t.ival = static_cast<std::int64_t>(v);
      }
    }
    return j;
  }

  // A string: quoted parts and "#" character codes in any sequence; returns the position after it.
  std::size_t LexString(std::string_view src, std::size_t i, Token& t) {
    const std::size_t n = src.size();
    const int tr = t.row, tc = t.col, file = t.file;
    t.kind = Tok::Str;
    while (i < n && (src[i] == '\'' || src[i] == '#')) {
      if (src[i] == '\'') {
        ++i;
        for (;;) {
          if (i >= n || src[i] == '\n') Fail("Unterminated string", tr, tc, file);
          if (src[i] == '\'') {
            if (i + 1 < n && src[i + 1] == '\'') {
              t.text += '\'';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          t.text += src[i++];
        }
      } else {
        ++i;
        std::int64_t v = 0;
        bool hex = i < n && src[i] == '$';
        if (hex) ++i;
        std::size_t s0 = i;
        while (i < n && (hex ? std::isxdigit(static_cast<unsigned char>(src[i]))
                             : std::isdigit(static_cast<unsigned char>(src[i])))) {
          int d = std::isdigit(static_cast<unsigned char>(src[i]))
                      ? src[i] - '0'
                      : std::tolower(static_cast<unsigned char>(src[i])) - 'a' + 10;
          v = v * (hex ? 16 : 10) + d;
          if (v > 255) Fail("Character code out of range", tr, tc, file);
          ++i;
        }
        if (i == s0) Fail("Character code expected", tr, tc, file);
        t.text += static_cast<char>(v);
      }
    }
    return i;
  }

  // A one- or two-character symbol; returns the position after it.
  std::size_t LexSymbol(std::string_view src, std::size_t i, Token& t) {
    const std::size_t n = src.size();
    const char c = src[i];
    const int tr = t.row, tc = t.col, file = t.file;
    static const char* twos[] = {":=", "<=", ">=", "<>", ".."};
    t.kind = Tok::Sym;
    for (const char* s2 : twos)
      if (i + 1 < n && src[i] == s2[0] && src[i + 1] == s2[1]) {
        t.text = s2;
        break;
      }
    if (t.text.empty()) {
      if (std::string_view("+-*/=<>()[].,;:^@").find(c) == std::string_view::npos)
        Fail(std::string("Invalid character '") +
                 (std::isprint(static_cast<unsigned char>(c))
                      ? std::string(1, c)
                      : "#" + std::to_string(static_cast<unsigned char>(c))) +
                 "'",
             tr, tc, file);
      t.text = std::string(1, c);
    }
    return i + t.text.size();
  }

  void Lex(std::string_view src, int file, int depth) {
    totalBytes += src.size();
    if (totalBytes > kMaxSourceBytes) Fail("Source too large", 1, 1, file);
    std::size_t condBase = conds.size();
    std::size_t i = 0, n = src.size();
    int row = 1;
    std::size_t lineStart = 0;
    auto colOf = [&](std::size_t pos) { return static_cast<int>(pos - lineStart) + 1; };
    auto newline = [&](std::size_t pos) {
      ++row;
      lineStart = pos + 1;
    };
    while (i < n) {
      char c = src[i];
      if (c == '\n') {
        newline(i);
        ++i;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++i;
        continue;
      }
      int tr = row, tc = colOf(i);
      // Comments and directives.
      if (c == '{' || (c == '(' && i + 1 < n && src[i + 1] == '*')) {
        bool brace = c == '{';
        std::size_t start = i + (brace ? 1 : 2);
        std::size_t j = start;
        while (j < n && !(brace ? src[j] == '}' : (src[j] == '*' && j + 1 < n && src[j + 1] == ')'))) {
          if (src[j] == '\n') newline(j);
          ++j;
        }
        if (j >= n) Fail("Unterminated comment", tr, tc, file);
        std::string body(src.substr(start, j - start));
        i = j + (brace ? 1 : 2);
        if (!body.empty() && body[0] == '$') Directive(body.substr(1), tr, tc, file, depth);
        continue;
      }
      if (c == '/' && i + 1 < n && src[i + 1] == '/') {
        while (i < n && src[i] != '\n')
          ++i;
        continue;
      }
      if (!Active()) {
        // Skipped section: strings are still read whole so a brace inside one is no comment.
        if (c == '\'') {
          ++i;
          while (i < n && src[i] != '\'' && src[i] != '\n')
            ++i;
          if (i < n && src[i] == '\'') ++i;
        } else {
          ++i;
        }
        continue;
      }
      Token t;
      t.row = tr;
      t.col = tc;
      t.file = file;
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        std::size_t j = i;
        while (j < n && (std::isalnum(static_cast<unsigned char>(src[j])) || src[j] == '_'))
          ++j;
        t.kind = Tok::Ident;
        t.text = std::string(src.substr(i, j - i));
        t.lower = Lower(t.text);
        i = j;
      } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                 (c == '$' && i + 1 < n && std::isxdigit(static_cast<unsigned char>(src[i + 1])))) {
        i = LexNumber(src, i, t);
      } else if (c == '\'' || c == '#') {
        i = LexString(src, i, t);
      } else {
        i = LexSymbol(src, i, t);
      }
      if (budget && !budget->Take(sizeof(Token) + TextBytes(t.text) + TextBytes(t.lower)))
        Fail("Out of memory", tr, tc, file);
      out.push_back(std::move(t));
      if (poll && out.size() % kTokensPerPoll == 0) poll();
    }
    if (conds.size() > condBase) Fail("Missing {$ENDIF}", row, colOf(n), file);
  }
};

} // namespace

std::vector<Token> Tokenize(std::string_view source, const ScriptSourceOptions& options,
                            std::vector<std::string>& files, const std::function<void()>& poll,
                            CompileBudget* budget) {
  Lexer lx{options, files, {}, {}, {}, 0, poll};
  lx.budget = budget;
  for (const auto& d : options.defines)
    lx.defines.insert(Lower(d));
  files.clear();
  files.push_back(options.fileName);
  lx.Lex(source, 0, 0);
  Token end;
  end.kind = Tok::End;
  if (!lx.out.empty()) {
    end.row = lx.out.back().row;
    end.col = lx.out.back().col;
    end.file = lx.out.back().file;
  } else {
    end.row = end.col = 1;
  }
  lx.out.push_back(end);
  return std::move(lx.out);
}

} // namespace quelmar::scr
