#include "scripting/script_builtins.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <new>
#include <numbers>

#include "platform/number_text.h"

namespace quelmar::scr {

namespace {

// Blanks and all control characters below them count as space. The unsigned cast keeps bytes from
// 128 up, such as those of UTF-8 letters, which would otherwise compare as negative. A text of
// blanks only becomes empty, since the second loop stops where the first one ended.
std::string TrimText(const std::string& s, bool left, bool right) {
  std::size_t a = 0, b = s.size();
  if (left)
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ')
      ++a;
  if (right)
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ')
      --b;
  return s.substr(a, b - a);
}

// Dates are days since 1899-12-30 with the time of day as the fraction (TDateTime).
double NowValue() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count() %
            1000;
  // days from civil (Howard Hinnant's algorithm), relative to 1899-12-30
  auto days = [](int y, unsigned m, unsigned d) {
    // The year is taken to start in March, so January and February belong to the year before and
    // the leap day comes last; that makes the month lengths fit one formula.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int>(doe) - 719468;
  };
  // Both dates are counted from 1970-01-01 and subtracted, which moves the origin: days(1899, 12,
  // 30) is -25569, so 1970-01-01 gives 25569.
  int d = days(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)) -
          days(1899, 12, 30);
  return d +
         (tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + static_cast<double>(ms) / 1000.0) / 86400.0;
}

struct Civil {
  int y, m, d, h, n, s, z;
};
Civil ToCivil(double dt) {
  // Infinity, NaN and values more than three million days away are treated as day 0, which keeps
  // the conversions to integers below in range.
  if (!std::isfinite(dt) || std::fabs(dt) > 3e6) dt = 0;
  // floor, not truncation, keeps the time of day positive before the origin: -0.25 is day -1 with
  // 0.75 left, so 1899-12-29 18:00.
  double day = std::floor(dt);
  double frac = dt - day;
  long long ms = std::llround(frac * 86400000.0);
  // Rounding to milliseconds can reach a full day, as 0.9999999999 does; it then becomes midnight
  // of the next day instead of hour 24.
  if (ms >= 86400000) {
    ms -= 86400000;
    day += 1;
  }
  // civil from days (relative to 1970-01-01), shifted from 1899-12-30
  long long z = static_cast<long long>(day) - 25569 + 719468;
  // Traced for 25569: z is 719468, era 4, doe 135080, yoe 369 and doy 306, which gives mp 10, so
  // day 1 of month 1. As January belongs to the March year 1969, one is added and the date is
  // 1970-01-01.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  Civil c{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d), 0, 0, 0, 0};
  c.h = static_cast<int>(ms / 3600000);
  c.n = static_cast<int>(ms / 60000 % 60);
  c.s = static_cast<int>(ms / 1000 % 60);
  c.z = static_cast<int>(ms % 1000);
  return c;
}

// Only fills up, without cutting: 7 at width 2 is "07", 123 at width 2 stays "123".
std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < width)
    s.insert(s.begin(), '0');
  return s;
}

// yyyy yy mm m dd d hh h nn n ss s zzz, "quoted" and 'quoted' text; other characters as they are.
std::string FormatDate(const std::string& f, double dt) {
  Civil c = ToCivil(dt);
  std::string out;
  std::size_t i = 0;
  // Counts how often the letter repeats from the present position, in either case, so "YYYY" and
  // "yyyy" are the same.
  auto run = [&](char ch) {
    std::size_t j = i;
    while (j < f.size() && std::tolower(static_cast<unsigned char>(f[j])) == ch)
      ++j;
    return j - i;
  };
  while (i < f.size()) {
    char ch = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
    // Quoted text is copied without its quotes. If the closing quote is missing, the rest of the
    // format is taken literally.
    if (f[i] == '"' || f[i] == '\'') {
      char q = f[i++];
      while (i < f.size() && f[i] != q)
        out += f[i++];
      ++i;
      continue;
    }
    std::size_t n = std::string_view("ymdhnsz").find(ch) != std::string_view::npos ? run(ch) : 0;
    if (n == 0) {
      out += f[i++];
      continue;
    }
    switch (ch) {
    case 'y':
      // One or two letters give the year within the century, so 2005 is "05"; three or more give
      // four digits.
      out += n <= 2 ? Pad(c.y % 100, 2) : Pad(c.y, 4);
      break;
    case 'm':
      // m stands for the month wherever it appears; minutes are written with n.
      out += Pad(c.m, n >= 2 ? 2 : 1);
      break;
    case 'd':
      out += Pad(c.d, n >= 2 ? 2 : 1);
      break;
    case 'h':
      out += Pad(c.h, n >= 2 ? 2 : 1);
      break;
    case 'n':
      out += Pad(c.n, n >= 2 ? 2 : 1);
      break;
    case 's':
      out += Pad(c.s, n >= 2 ? 2 : 1);
      break;
    case 'z':
      out += Pad(c.z, n >= 3 ? 3 : 1);
      break;
    }
    // The whole run is used up at once, so "ddd" gives the two-digit day just once.
    i += n;
  }
  return out;
}

// "1234567.89" -> "1,234,567.89": the integer digits in groups of three (a text without a
// digit, "Inf" or "NAN", stays as it is).
std::string WithThousands(const std::string& fixed) {
  std::size_t start = fixed.find_first_of("0123456789");
  if (start == std::string::npos) return fixed;
  std::size_t end = fixed.find_first_not_of("0123456789", start);
  if (end == std::string::npos) end = fixed.size();
  std::string out = fixed.substr(0, start);
  for (std::size_t k = start; k < end; ++k) {
    out += fixed[k];
    // Counts the digits still to come before the decimal point: in "1234567" six are left after
    // the 1 and three after the 4, and a comma follows both. The sign in front and the decimals
    // behind are copied unchanged.
    const std::size_t left = end - k - 1;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return out + fixed.substr(end);
}

// Write(x:width) of a real: the exponent form of RealText23 with as many digits after the point
// as the width leaves (at least one); never narrower than that.
std::string RealTextWidth(double v, std::int64_t width) {
  if (!std::isfinite(v) || width >= 23) {
    std::string t = RealText23(v);
    if (static_cast<std::int64_t>(t.size()) < width)
      t.insert(0, static_cast<std::size_t>(width) - t.size(), ' ');
    return t;
  }
  // blank or '-', digit, '.', decimals, "E", sign, four exponent digits
  const int decimals = static_cast<int>(std::clamp<std::int64_t>(width - 9, 1, 14));
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*E", decimals, std::fabs(v));
  std::string t = buf;
  const std::size_t e = t.find('E');
  // printf writes the exponent with two or three digits, so it is read back and written again with
  // four. The sign was taken off by fabs and is put in front here, as a blank for positive values
  // and for negative zero.
  const int exponent = std::atoi(t.c_str() + e + 1);
  char ex[16];
  std::snprintf(ex, sizeof ex, "E%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
  t = (std::signbit(v) && v != 0 ? "-" : " ") + t.substr(0, e) + ex;
  if (static_cast<std::int64_t>(t.size()) < width)
    t.insert(0, static_cast<std::size_t>(width) - t.size(), ' ');
  return t;
}

// The separator stays with the folder, and a colon counts as one: "C:a.pas" gives "C:". The length
// of the result is therefore also where the file name starts, which ExtractFileName and
// ChangeFileExt rely on.
std::string FileFolder(const std::string& s) {
  std::size_t k = s.find_last_of("/\\:");
  return k == std::string::npos ? std::string() : s.substr(0, k + 1);
}

} // namespace

// Serves the built-ins whose result is an integer, a character or a boolean. Cases that end in
// Fail without a return count on it not coming back.
std::int64_t BuiltinExpr::I(Rt& rt) {
  switch (id) {
  case Bi::Length:
    return static_cast<std::int64_t>(rt.Str(a[0]->R(rt)).size());
  case Bi::LengthArr: {
    auto* arr = static_cast<ArrObj*>(a[0]->R(rt)->p);
    return arr ? arr->count : 0;
  }
  case Bi::High: {
    auto* arr = static_cast<ArrObj*>(a[0]->R(rt)->p);
    // An array without storage has a null pointer and counts as empty, so High gives -1 and a loop
    // from 0 to High does not run.
    return (arr ? arr->count : 0) - 1;
  }
  case Bi::Ord:
    return a[0]->I(rt);
  case Bi::Chr: {
    std::int64_t v = a[0]->I(rt);
    if (v < 0 || v > 255) rt.Fail(this, "Character code out of range");
    return v;
  }
  case Bi::Succ:
    // Counted in unsigned arithmetic, so the step past the largest or smallest value wraps round
    // instead of being undefined.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a[0]->I(rt)) + 1);
  case Bi::Pred:
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a[0]->I(rt)) - 1);
  case Bi::Pos: {
    // Copied before the second argument is evaluated, since that may run script code. Positions
    // count from 1 and 0 means not found; an empty search text gives 0 too, although find would
    // report a match at the start.
    std::string sub = S(rt, 0);
    std::size_t k = rt.Str(a[1]->R(rt)).find(sub);
    return sub.empty() || k == std::string::npos ? 0 : static_cast<std::int64_t>(k) + 1;
  }
  case Bi::StrToInt: {
    try {
      return StrToInt64(S(rt, 0));
    } catch (const std::exception& e) {
      rt.Fail(this, e.what());
    }
  }
  case Bi::StrToIntDef: {
    std::string s = S(rt, 0);
    // The default is evaluated even when the text turns out to be a number, so its side effects
    // happen either way.
    std::int64_t def = a[1]->I(rt);
    std::int64_t v = 0;
    return TryStrToInt64(s, v) ? v : def;
  }
  case Bi::AbsI: {
    std::int64_t v = a[0]->I(rt);
    // Negating as unsigned avoids overflow; the smallest 64-bit value has no positive counterpart
    // and comes back unchanged.
    return v < 0 ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(v)) : v;
  }
  case Bi::SqrI: {
    auto v = static_cast<std::uint64_t>(a[0]->I(rt));
    return static_cast<std::int64_t>(v * v);
  }
  case Bi::Round:
  case Bi::Trunc: {
    double v = a[0]->D(rt);
    // The limit lies just under 2 to the 63rd, so the cast below cannot overflow. The negated
    // comparison also catches NaN, for which a plain "too large" test would be false.
    if (!(std::fabs(v) < 9.2e18)) rt.Fail(this, "Invalid floating point operation");
    return id == Bi::Round ? quelmar::Round(v) : static_cast<std::int64_t>(v);
  }
  case Bi::Assigned: {
    std::int64_t id = a[0]->I(rt);
    // A non-zero id is not enough: once its object is no longer in the table, the variable counts
    // as unassigned.
    return id != 0 && rt.objects.count(id) > 0;
  }
  case Bi::Odd:
    return (a[0]->I(rt) & 1) != 0;
  default:
    rt.Fail(this, "Internal error: builtin");
  }
}

double BuiltinExpr::D(Rt& rt) {
  switch (id) {
  case Bi::AbsR:
    return std::fabs(a[0]->D(rt));
  case Bi::SqrR: {
    double v = a[0]->D(rt);
    return v * v;
  }
  case Bi::Sqrt: {
    double v = a[0]->D(rt);
    if (v < 0) rt.Fail(this, "Invalid floating point operation");
    return std::sqrt(v);
  }
  case Bi::Sin:
    return std::sin(a[0]->D(rt));
  case Bi::Cos:
    return std::cos(a[0]->D(rt));
  case Bi::ArcTan:
    return std::atan(a[0]->D(rt));
  case Bi::Exp:
    return std::exp(a[0]->D(rt));
  case Bi::Ln: {
    double v = a[0]->D(rt);
    // Zero is refused as well as negative values, so the script gets an error and not minus
    // infinity.
    if (v <= 0) rt.Fail(this, "Invalid floating point operation");
    return std::log(v);
  }
  case Bi::Int:
    return std::trunc(a[0]->D(rt));
  case Bi::Frac: {
    double v = a[0]->D(rt);
    // The sign is kept: -2.5 gives -0.5. Time subtracts the floor instead, so its result is not
    // negative.
    return v - std::trunc(v);
  }
  case Bi::Pi:
    return std::numbers::pi;
  case Bi::StrToFloat: {
    try {
      return quelmar::StrToFloat(S(rt, 0));
    } catch (const std::exception& e) {
      rt.Fail(this, e.what());
    }
  }
  case Bi::Now:
    return NowValue();
  case Bi::Date:
    return std::floor(NowValue());
  case Bi::Time: {
    double v = NowValue();
    return v - std::floor(v);
  }
  default:
    rt.Fail(this, "Internal error: builtin");
  }
}

// Every case leaves its text in r, and the common end moves it into this expression's temporary
// slot. The pointer returned leads to that slot, so it holds only until the slot is written again.
const Slot* BuiltinExpr::R(Rt& rt) {
  std::string r;
  switch (id) {
  case Bi::Copy: {
    // The string is held, not copied, while the index and count are read: a copy of a few
    // characters costs those characters, not the whole string.
    Slot held = *a[0]->R(rt);
    // The extra reference keeps the characters alive if evaluating the index or count assigns to
    // the variable they came from. It has to be given back on the error path too, hence the catch
    // below.
    Rt::AddRef(held.p);
    try {
      std::int64_t i = a[1]->I(rt), n = a[2]->I(rt);
      const std::string& s = rt.Str(&held);
      // A start before the text is moved to 1 without shortening the count: Copy('abcd', -1, 2) is
      // 'ab'. A count past the end is cut by substr, and a start past the end gives an empty text.
      if (i < 1) i = 1;
      if (i <= static_cast<std::int64_t>(s.size()) && n > 0)
        r = s.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(n));
    } catch (...) {
      rt.Release(held.p);
      throw;
    }
    rt.Release(held.p);
    break;
  }
  case Bi::UpperCase:
  case Bi::LowerCase:
    r = S(rt, 0);
    for (char& c : r)
      c = static_cast<char>(id == Bi::UpperCase ? std::toupper(static_cast<unsigned char>(c))
                                                : std::tolower(static_cast<unsigned char>(c)));
    break;
  case Bi::Trim:
    r = TrimText(S(rt, 0), true, true);
    break;
  case Bi::TrimLeft:
    r = TrimText(S(rt, 0), true, false);
    break;
  case Bi::TrimRight:
    r = TrimText(S(rt, 0), false, true);
    break;
  case Bi::IntToStr:
    r = quelmar::IntToStr(a[0]->I(rt));
    break;
  case Bi::IntToHex: {
    // A negative Integer shows its 32-bit two's complement, a larger value all 64 bits.
    const std::int64_t v = a[0]->I(rt);
    // The digits are a minimum, filled with zeros: 255 with 4 is "00FF" and -1 with 4 is
    // "FFFFFFFF". The upper bound of 32 keeps the text within the buffer.
    const std::int64_t digits = std::clamp<std::int64_t>(a[1]->I(rt), 0, 32);
    const auto u = v >= INT32_MIN && v < 0 ? static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))
                                           : static_cast<std::uint64_t>(v);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%0*llX", static_cast<int>(digits), static_cast<unsigned long long>(u));
    r = buf;
    break;
  }
  case Bi::FloatToStr:
    r = quelmar::FloatToStr(a[0]->D(rt));
    break;
  case Bi::ExtractFilePath:
    r = FileFolder(S(rt, 0));
    break;
  case Bi::ExtractFileName: {
    std::string s = S(rt, 0);
    r = s.substr(FileFolder(s).size());
    break;
  }
  case Bi::ChangeFileExt: {
    std::string s = S(rt, 0), ext = S(rt, 1);
    std::size_t folder = FileFolder(s).size();
    std::size_t dot = s.find_last_of('.');
    // A dot inside the folder part is no extension: "C:/a.b/c" with ".txt" becomes "C:/a.b/c.txt".
    // The new extension is appended as given, so it has to bring its own dot.
    r = (dot == std::string::npos || dot < folder ? s : s.substr(0, dot)) + ext;
    break;
  }
  case Bi::FormatDateTime: {
    std::string f = S(rt, 0);
    r = FormatDate(f, a[1]->D(rt));
    break;
  }
  case Bi::DateToStr:
    r = FormatDate("yyyy-mm-dd", a[0]->D(rt));
    break;
  case Bi::TimeToStr:
    r = FormatDate("hh:nn:ss", a[0]->D(rt));
    break;
  case Bi::ExceptionMessage:
    // The last entry is the one in force; with no exception at hand the message is empty.
    r = rt.exceptions.empty() ? std::string() : rt.exceptions.back();
    break;
  default:
    rt.Fail(this, "Internal error: builtin");
  }
  Slot* t = rt.fp + temp;
  rt.SetStr(t, std::move(r), this);
  return t;
}

// ---- Format ----

std::string FormatText(const std::string& f, const std::vector<FormatArg>& args, std::size_t maxBytes) {
  // The text is gathered as parts (string arguments read in place) and joined once its length is
  // known, so it never takes more than itself, not even while it grows.
  std::vector<std::string_view> parts;
  // A deque, because parts holds views into these strings: adding at its end leaves the existing
  // ones where they are, while a growing vector would move them and break the views.
  std::deque<std::string> owned;
  std::size_t total = 0;
  const auto add = [&](std::string_view part) {
    total += part.size();
    // Checked before the part is kept, so the limit stops the work early and the joined text
    // cannot exceed maxBytes.
    if (total > maxBytes) throw FormatTooLarge{};
    parts.push_back(part);
  };
  std::size_t next = 0;
  auto bad = [&]() -> void {
    // This throws every time, and the code after each call of bad() depends on not being reached.
    throw std::runtime_error("Format '" + f + "' invalid or incompatible with argument");
  };
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      add(std::string_view(f).substr(i, 1));
      continue;
    }
    if (++i >= f.size()) bad();
    if (f[i] == '%') {
      add(std::string_view(f).substr(i, 1));
      continue;
    }
    bool left = false;
    if (f[i] == '-') {
      left = true;
      ++i;
    }
    // -1 means not given, which differs from 0: "%.0f" asks for no decimals, while "%f" gets the
    // default of two.
    int width = -1, prec = -1;
    auto number = [&](int& v) {
      if (i < f.size() && f[i] == '*') bad();
      while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) {
        v = (v < 0 ? 0 : v) * 10 + (f[i] - '0');
        // The bound of 1000 limits the padding one specifier can ask for and stops long digit runs
        // before the int overflows.
        if (v > 1000) bad();
        ++i;
      }
    };
    number(width);
    if (i < f.size() && f[i] == '.') {
      ++i;
      prec = 0;
      number(prec);
    }
    // A specifier without an argument is an error; surplus arguments are ignored.
    if (i >= f.size() || next >= args.size()) bad();
    char type = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
    const FormatArg& arg = args[next++];
    std::string piece;
    switch (type) {
    case 'd':
    case 'u':
    case 'x': {
      // Kind 0 is an integer, 1 a real and 2 a text, as FormatExpr::R fills them in.
      if (arg.kind != 0) bad();
      if (type == 'x') {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(arg.i));
        piece = buf;
      } else {
        // The magnitude is taken as unsigned, so the smallest 64-bit value works too. The sign is
        // added only after the zeros: -42 with "%.5d" becomes "-00042".
        piece = std::to_string(arg.i < 0 ? 0 - static_cast<std::uint64_t>(arg.i)
                                         : static_cast<std::uint64_t>(arg.i));
      }
      if (prec > 0)
        while (static_cast<int>(piece.size()) < prec)
          piece.insert(piece.begin(), '0');
      if (type != 'x' && arg.i < 0) piece.insert(piece.begin(), '-');
      break;
    }
    case 'f':
    case 'e':
    case 'g':
    case 'n': {
      if (arg.kind == 2) bad();
      // Integers are accepted where a real is expected; the reverse is refused above.
      double v = arg.kind == 0 ? static_cast<double>(arg.i) : arg.d;
      if (type == 'f' || type == 'n')
        piece = FloatToStrF(v, FloatFormat::Fixed, 18, prec < 0 ? 2 : std::min(prec, 18));
      else if (type == 'e')
        piece = FloatToStrF(v, FloatFormat::Exponent, prec < 0 ? 15 : std::clamp(prec, 1, 18), 3);
      else
        piece = FloatToStrF(v, FloatFormat::General, prec < 0 ? 15 : std::clamp(prec, 1, 18), 3);
      if (type == 'n') piece = WithThousands(piece);
      break;
    }
    case 's': {
      if (arg.kind != 2) bad();
      std::string_view text = arg.s;
      if (prec >= 0 && text.size() > static_cast<std::size_t>(prec))
        text = text.substr(0, static_cast<std::size_t>(prec));
      // A text that needs no padding is added as a view of the argument itself, so the caller must
      // keep its bytes alive until the parts are joined. With no width given, -1 makes this the
      // path taken.
      if (static_cast<int>(text.size()) >= width) {
        add(text);
        continue;
      }
      piece = text; // shorter than the width, so at most 1000 characters
      break;
    }
    default:
      bad();
    }
    if (static_cast<int>(piece.size()) < width) {
      std::string fill(static_cast<std::size_t>(width) - piece.size(), ' ');
      piece = left ? piece + fill : fill + piece;
    }
    // Stored first and viewed afterwards: a view of the local piece would dangle after this pass
    // of the loop.
    owned.push_back(std::move(piece));
    add(owned.back());
  }
  std::string out;
  out.reserve(total);
  for (std::string_view part : parts)
    out += part;
  return out;
}

const Slot* FormatExpr::R(Rt& rt) {
  // The format is copied, since evaluating the arguments may run script code that changes the
  // variable it came from.
  std::string f = rt.Str(format->R(rt));
  std::vector<FormatArg> values;
  values.reserve(args.size());
  // String arguments are read in place, held by a reference while the later ones run.
  std::vector<void*> held;
  // Sized once for all arguments, because views point into these strings and a later reallocation
  // would leave them dangling.
  std::vector<std::string> chars(args.size());
  struct Drop {
    Rt& rt;
    std::vector<void*>& held;
    // Runs on every way out, including a script error in a later argument, so the references taken
    // for the texts are given back.
    ~Drop() {
      for (void* p : held)
        rt.Release(p);
    }
  } drop{rt, held};
  for (std::size_t k = 0; k < args.size(); ++k) {
    Expr* e = args[k];
    FormatArg v;
    switch (e->type->kind) {
    case TK::Real:
      v.kind = 1;
      v.d = e->D(rt);
      break;
    case TK::String: {
      v.kind = 2;
      const Slot* s = e->R(rt);
      Rt::AddRef(s->p);
      held.push_back(s->p);
      v.s = rt.Str(s);
      break;
    }
    case TK::Char:
      v.kind = 2;
      chars[k] = std::string(1, static_cast<char>(e->I(rt)));
      v.s = chars[k];
      break;
    default:
      v.kind = 0;
      v.i = e->I(rt);
      break;
    }
    values.push_back(std::move(v));
  }
  std::string r;
  try {
    // The room left on the script heap, less the string's own header, becomes the limit for
    // FormatText. An oversized result is thus refused before it is built; a heap already full
    // leaves 0.
    const std::size_t room = rt.heapBytes < rt.maxHeap ? rt.maxHeap - rt.heapBytes : 0;
    r = FormatText(f, values, room > sizeof(StrObj) ? room - sizeof(StrObj) : 0);
  } catch (const FormatTooLarge&) {
    rt.Fail(this, "Out of memory");
  } catch (const std::exception& e) {
    rt.Fail(this, e.what());
  }
  Slot* t = rt.fp + temp;
  rt.SetStr(t, std::move(r), this);
  return t;
}

// All items are turned into text first and handed over in one piece, so if one of them fails,
// nothing of the statement has been shown.
Flow WriteStmt::Exec(Rt& rt) {
  std::string out;
  for (Item& it : items) {
    std::string piece;
    switch (it.e->type->kind) {
    case TK::Real: {
      double v = it.e->D(rt);
      if (it.decimals) {
        // Decimals are taken to come with a width, which is read here without a check of its own.
        // The clamps keep huge script values from asking for huge texts.
        std::int64_t w = it.width->I(rt), d = it.decimals->I(rt);
        piece = StrFixed(v, static_cast<int>(std::clamp<std::int64_t>(w, 0, 1000)),
                         static_cast<int>(std::clamp<std::int64_t>(d, 0, 18)));
      } else if (it.width) {
        piece = RealTextWidth(v, std::clamp<std::int64_t>(it.width->I(rt), 0, 1000));
      } else {
        piece = RealText23(v);
      }
      break;
    }
    case TK::String:
      piece = rt.Str(it.e->R(rt));
      break;
    case TK::Char:
      piece = std::string(1, static_cast<char>(it.e->I(rt)));
      break;
    case TK::Boolean:
      piece = it.e->I(rt) ? "TRUE" : "FALSE";
      break;
    default:
      piece = quelmar::IntToStr(it.e->I(rt));
      break;
    }
    // Reals have had their width applied above; the others are filled with blanks on the left and
    // are not cut when too long.
    if (it.width && it.e->type->kind != TK::Real) {
      std::int64_t w = std::clamp<std::int64_t>(it.width->I(rt), 0, 1000);
      if (static_cast<std::int64_t>(piece.size()) < w)
        piece.insert(0, static_cast<std::size_t>(w) - piece.size(), ' ');
    }
    out += piece;
  }
  ScriptHooks& hooks = rt.engine->Hooks;
  // A message goes to the host's message hook, or else to the output with a line end added.
  // Without either hook the text is dropped.
  if (message) {
    if (hooks.ShowMessage)
      hooks.ShowMessage(out);
    else if (hooks.Output)
      hooks.Output(out + "\n");
  } else {
    if (newline) out += "\n";
    if (hooks.Output) hooks.Output(out);
  }
  return Flow::Normal;
}

Flow SetLengthStmt::Exec(Rt& rt) {
  std::int64_t n = length->I(rt);
  if (n < 0) rt.Fail(this, "Negative length");
  Slot* s = var->W(rt);
  if (t->kind == TK::String) {
    // A string that OwnStr hands back is changed in place. Otherwise a changed copy is made and
    // put into the slot, so other holders of the old text keep it.
    if (Rt::OwnStr(s)) {
      rt.ResizeOwnStr(s, static_cast<std::size_t>(n), this);
      return Flow::Normal;
    }
    // Checked before the copy is made, so a huge length ends in a script error and does not first
    // take the memory.
    rt.CheckHeap(static_cast<std::size_t>(n) + sizeof(StrObj), this);
    std::string v = rt.Str(s);
    v.resize(static_cast<std::size_t>(n), ' ');
    rt.SetStr(s, std::move(v), this);
    return Flow::Normal;
  }
  std::vector<std::int64_t> lengths{n};
  for (Expr* e : inner) {
    lengths.push_back(e->I(rt));
    if (lengths.back() < 0) rt.Fail(this, "Negative length");
  }
  s = var->W(rt); // the lengths ran script code
  // Each level gets its length, every array of the next level its own.
  const auto resize = [&](auto& self, Slot* slot, const ScriptType* arr, std::size_t level) -> void {
    rt.ResizeArr(slot, arr->elem, lengths[level], this);
    // Stops at the last length given, or at an array of length 0 without storage. For lengths 2
    // and 3 the first level gets 2 elements, and the two arrays in them get 3 each.
    if (level + 1 == lengths.size() || !slot->p) return;
    auto* a = static_cast<ArrObj*>(slot->p);
    for (std::int64_t k = 0; k < a->count; ++k)
      self(self, a->data.data() + k * arr->elem->size, arr->elem, level + 1);
  };
  resize(resize, s, t, 0);
  return Flow::Normal;
}

Flow DeleteStmt::Exec(Rt& rt) {
  std::int64_t i = index->I(rt), n = count->I(rt);
  Slot* s = var->W(rt);
  const std::size_t size = rt.Str(s).size();
  // A start outside the text or a count below 1 changes nothing and is no error.
  if (i < 1 || i > static_cast<std::int64_t>(size) || n <= 0) return Flow::Normal;
  const auto from = static_cast<std::size_t>(i - 1);
  // Limited to what is there: with 5 characters, index 4 and count 100, from is 3 and 2 are
  // removed. Comparing with size - from avoids an addition that could overflow.
  const std::size_t removed = std::min(static_cast<std::size_t>(n), size - from);
  if (StrObj* own = Rt::OwnStr(s)) {
    // In place: the characters after the removed ones move up, those before stay.
    own->s.erase(from, removed);
    // erase works past the runtime, so the heap count is lowered by hand and has to match the
    // characters removed.
    rt.heapBytes -= removed;
    if (own->s.empty()) rt.ResizeOwnStr(s, 0, this);
    return Flow::Normal;
  }
  std::string v = rt.Str(s);
  v.erase(from, removed);
  rt.SetStr(s, std::move(v), this);
  return Flow::Normal;
}

Flow InsertStmt::Exec(Rt& rt) {
  // Copied first, because the index may run script code and the text may be the very string it is
  // inserted into.
  std::string piece = rt.Str(sub->R(rt));
  std::int64_t i = index->I(rt);
  Slot* s = var->W(rt);
  const std::size_t size = rt.Str(s).size();
  // A position before the text means its start, one past the end means appending: with 3
  // characters, 10 becomes 4.
  i = std::clamp<std::int64_t>(i, 1, static_cast<std::int64_t>(size) + 1);
  if (StrObj* own = Rt::OwnStr(s)) {
    // In place: the string's storage grows by doubling, so pieces inserted at its end cost their
    // own length.
    rt.Account(static_cast<std::ptrdiff_t>(piece.size()), this);
    try {
      own->s.insert(static_cast<std::size_t>(i - 1), piece);
    } catch (...) {
      rt.Account(-static_cast<std::ptrdiff_t>(piece.size()), this);
      throw;
    }
    return Flow::Normal;
  }
  std::string v = rt.Str(s);
  rt.CheckHeap(v.size() + piece.size() + sizeof(StrObj), this);
  v.insert(static_cast<std::size_t>(i - 1), piece);
  rt.SetStr(s, std::move(v), this);
  return Flow::Normal;
}

// A host routine call: arguments into the frame, then views of them for the host.
void CallHost::Call(Rt& rt, Slot*& result, FrameGuard& g) {
  Slot* base = g.base;
  std::shared_ptr<ScriptHostObject> holder; // a Free inside the arguments cannot pull it away
  if (self) {
    std::int64_t id = self->I(rt);
    rt.Object(id, this);
    holder = rt.objects[id];
  }
  for (std::size_t k = 0; k < args.size(); ++k)
    PassArg(rt, r->params[k], args[k], base);
  ScriptCall call = Rt::MakeCall(&rt, holder.get());
  auto& views = Rt::Args(call);
  views.reserve(r->params.size());
  for (const Param& p : r->params) {
    Slot* s = base + p.offset;
    // The slot of a var parameter holds the address of the caller's variable. The view is made on
    // that variable, so what the host writes arrives there.
    if (p.mode == ParamMode::Var) s = static_cast<Slot*>(s->p);
    views.push_back(rt.View(p.type, s));
  }
  // The result's view lies on the frame's result slot, so the host writes straight to where the
  // caller will read it.
  if (r->result) Rt::Result(call) = rt.View(r->result, base + r->resultOffset);
  try {
    r->host(call);
  } catch (ScriptThrow& e) {
    // Row 0 means no position yet; an error that already carries one keeps it, so the innermost
    // place is reported.
    if (e.at.row == 0) e.at = at; // raised through a view, which knows no position
    throw;
  } catch (ResetSignal&) {
    // A reset must unwind the whole script, so it passes through unchanged; the handlers below
    // would turn it into an ordinary script error.
    throw;
  } catch (const std::bad_alloc&) {
    rt.Fail(this, "Out of memory");
  } catch (const std::exception& e) {
    rt.Fail(this, e.what());
  } catch (...) {
    rt.Fail(this, "Unknown error in " + r->name);
  }
  // Reached only when the host has returned normally. The slot lies in the frame held by g, so the
  // result must be read before that frame is given up.
  result = base + r->resultOffset;
}

} // namespace quelmar::scr
