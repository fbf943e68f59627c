#include "platform/boundary.h"

#include <sys/stat.h>

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

#include "common/text/utf8.h"

namespace cte {

namespace {

// One iconv descriptor per thread and direction; iconv state is not shared.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much as it can; on a sequence it cannot convert, calls
  // onBad(in, left, out) which must advance past it.
  template <class OnBad>
  std::string Run(std::string_view text, OnBad onBad) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char* in = const_cast<char*>(text.data());
    size_t left = text.size();
    char buf[1024];
    while (left > 0) {
      char* o = buf;
      size_t room = sizeof buf;
      size_t r = iconv(cd_, &in, &left, &o, &room);
      out.append(buf, o - buf);
      if (r == static_cast<size_t>(-1) && errno != E2BIG) onBad(in, left, out);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  thread_local Converter conv("UTF-8", "WINDOWS-1252");
  return conv.Run(text, [](char*& in, size_t& left, std::string& out) {
    // An unassigned byte of the code page: Windows passes it as the C1
    // control character of the same value.
    AppendUtf8(out, static_cast<unsigned char>(*in));
    ++in;
    --left;
  });
}

std::string Cp1252ToUtf8(const char* text) { return Cp1252ToUtf8(ArgText(text)); }

std::string Utf8ToCp1252(std::string_view text) {
  thread_local Converter conv("WINDOWS-1252", "UTF-8");
  return conv.Run(text, [](char*& in, size_t& left, std::string& out) {
    const Utf8Char c = Utf8CharAt(std::string_view(in, left), 0, Utf8Rule::kShape);
    size_t n = c.length;
    if (n <= 1) {
      out += *in;  // not UTF-8: already an 8-bit text
      n = 1;
    } else if (n == 2 && c.code >= 0x80 && c.code < 0xA0) {
      out += static_cast<char>(c.code);  // a C1 control character goes back to its own byte
    } else {
      out += '?';  // a character the code page lacks
    }
    in += n;
    left -= n;
  });
}

namespace {

bool Names(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string PathToRead(std::string_view text) {
  std::string path = Cp1252ToUtf8(text);
  if (path == text || Names(path) || !cte::IsUtf8(text, cte::Utf8Rule::kShape)) return path;
  std::string asGiven(text);
  return Names(asGiven) ? asGiven : path;
}

}  // namespace cte
