/*
 * Reads and writes dates and times in a locale's formats. A hand-made scanner parses the short
 * date in the locale's day, month and year order, then an optional time with AM/PM, or a time
 * alone. It falls back to QLocale parsing of the formats that DateTimeText writes, and throws
 * EConvertError when nothing fits. Fixed formatters write the ISO-style strings of documents, and
 * UseProgramLocale sets the default that QLocale() then returns.
 */
#include "platform/gui/locale_dates.h"

#include <optional>

namespace cte::gui {

namespace {

enum class DateOrder { DMY, MDY, YMD };

struct DateLayout {
  DateOrder order = DateOrder::DMY;
  QChar separator = u'/';
};

// Day, month and year order and the separator of the locale's short date.
DateLayout LayoutOf(const QLocale& locale) {
  const QString f = locale.dateFormat(QLocale::ShortFormat);
  // Order comes from the first d, M and y: "dd/MM/yyyy" is DMY, "M/d/yy" is MDY and "yyyy-MM-dd"
  // is YMD. Year-first needs y before both others.
  const qsizetype d = f.indexOf(u'd'), m = f.indexOf(u'M'), y = f.indexOf(u'y');
  DateLayout l;
  if (y >= 0 && y < m && y < d) l.order = DateOrder::YMD;
  else if (m >= 0 && m < d) l.order = DateOrder::MDY;
  // The separator is the first character that is neither a letter nor a quote: "dd.MM.yyyy" gives
  // '.'. A format without one keeps '/'.
  for (QChar c : f)
    if (!c.isLetter() && c != u'\'') {
      l.separator = c;
      break;
    }
  return l;
}

QChar TimeSeparatorOf(const QLocale& locale) {
  for (QChar c : locale.timeFormat(QLocale::LongFormat))
    if (!c.isLetter() && !c.isSpace() && c != u'\'') return c;
  return u':';
}

// A left-to-right reader over the text, skipping blanks before each token as
// the original platform's scanner did.
class Scanner {
 public:
  explicit Scanner(const QString& s) : s_(s) {}

  void SkipBlanks() {
    while (pos_ < s_.size() && s_[pos_] == u' ') ++pos_;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= s_.size();
  }
  // Up to four digits; their count goes to len.
  std::optional<int> Number(int* len = nullptr) {
    SkipBlanks();
    int n = 0, count = 0;
    // Only ASCII digits, at most four, so "20250310" reads as 2025 and stops there.
    while (pos_ < s_.size() && s_[pos_].isDigit() && s_[pos_].unicode() < 128 && count < 4) {
      n = n * 10 + (s_[pos_].unicode() - u'0');
      ++pos_;
      ++count;
    }
    if (count == 0) return std::nullopt;
    // The digit count tells ScanDate whether a year was written in full or needs ExpandYear.
    if (len) *len = count;
    return n;
  }
  bool Char(QChar c) {
    // A blank separator matches only when at least one blank is actually skipped.
    if (c.isSpace()) {  // a blank separator is any run of blanks
      qsizetype before = pos_;
      SkipBlanks();
      return pos_ > before;
    }
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool Word(const QString& w) {
    SkipBlanks();
    if (w.isEmpty() || s_.mid(pos_, w.size()).compare(w, Qt::CaseInsensitive) != 0) return false;
    pos_ += w.size();
    return true;
  }
  qsizetype Pos() const { return pos_; }
  void SetPos(qsizetype p) { pos_ = p; }

 private:
  const QString& s_;
  qsizetype pos_ = 0;
};

int ExpandYear(int y, int digits) {
  if (digits > 2) return y;
  // Two-digit years fall in the fifty years around today.
  int windowStart = QDate::currentDate().year() - 50;
  int year = (windowStart / 100) * 100 + y;
  if (year < windowStart) year += 100;
  return year;
}

std::optional<QDate> ScanDate(Scanner& sc, const DateLayout& layout) {
  int l1 = 0, l2 = 0, l3 = 0;
  auto n1 = sc.Number(&l1);
  if (!n1 || !sc.Char(layout.separator)) return std::nullopt;
  auto n2 = sc.Number(&l2);
  if (!n2) return std::nullopt;
  int y = 0, m = 0, d = 0, yLen = 4;
  qsizetype afterTwo = sc.Pos();
  std::optional<int> n3;
  if (sc.Char(layout.separator)) {
    n3 = sc.Number(&l3);
    if (!n3) return std::nullopt;
  } else {
    // Char skips blanks even when it fails. Restoring the position undoes that skip, so the text
    // after the second number is scanned from where it ended.
    sc.SetPos(afterTwo);
  }
  // With two numbers, the year is the current one. A YMD layout takes them as month then day.
  if (!n3) {  // day and month of the current year
    y = QDate::currentDate().year();
    if (layout.order == DateOrder::DMY) d = *n1, m = *n2;
    else m = *n1, d = *n2;
  } else if (layout.order == DateOrder::YMD || l1 > 2) {
    y = *n1, yLen = l1, m = *n2, d = *n3;
  } else if (layout.order == DateOrder::DMY) {
    d = *n1, m = *n2, y = *n3, yLen = l3;
  } else {
    m = *n1, d = *n2, y = *n3, yLen = l3;
  }
  QDate date(ExpandYear(y, yLen), m, d);
  // An impossible day or month, such as 31/02, makes the date fail rather than roll over.
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::optional<QTime> ScanTime(Scanner& sc, const QLocale& locale) {
  const QChar sep = TimeSeparatorOf(locale);
  // ':' is always accepted, as well as the locale's own time separator.
  auto timeSep = [&] { return sc.Char(u':') || (sep != u':' && sc.Char(sep)); };
  auto h = sc.Number();
  if (!h || !timeSep()) return std::nullopt;
  auto n = sc.Number();
  if (!n) return std::nullopt;
  int s = 0, ms = 0;
  if (timeSep()) {
    auto sv = sc.Number();
    if (!sv) return std::nullopt;
    s = *sv;
    // Up to four digits after '.' or the locale's decimal point become the milliseconds as
    // written: ".5" gives 5.
    if (sc.Char(u'.') || sc.Char(locale.decimalPoint().at(0))) {
      auto msv = sc.Number();
      if (!msv) return std::nullopt;
      ms = *msv;
    }
  }
  int hour = *h;
  // PM is tried before AM. 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13; an hour outside 1 to
  // 12 with a marker fails.
  bool pm = sc.Word(QStringLiteral("PM")) || sc.Word(locale.pmText());
  bool am = !pm && (sc.Word(QStringLiteral("AM")) || sc.Word(locale.amText()));
  if (am || pm) {
    if (hour < 1 || hour > 12) return std::nullopt;
    hour = (hour % 12) + (pm ? 12 : 0);
  }
  QTime t(hour, *n, s, ms);
  if (!t.isValid()) return std::nullopt;
  return t;
}

[[noreturn]] void Invalid(const QString& text) {
  throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text).toStdString());
}

}  // namespace

QString ShortDateFormat(const QLocale& locale) {
  QString f = locale.dateFormat(QLocale::ShortFormat);
  // MMMM is replaced before MMM, since replacing MMM first would turn "MMMM" into "MMM" rather
  // than "MM". Months stay numeric, which the scanner can read back.
  f.replace(QStringLiteral("MMMM"), QStringLiteral("MM")).replace(QStringLiteral("MMM"), QStringLiteral("MM"));
  return f;
}

QString LongTimeFormat(const QLocale& locale) {
  QString f = locale.timeFormat(QLocale::LongFormat);
  // Removes every 't' from the format, then the blanks it leaves at either end.
  f.remove(u't');  // the time zone, which the original platform's long time never showed
  return f.trimmed();
}

QDateTime ReadDateTime(const QString& text, const QLocale& locale) {
  Scanner sc(text);
  if (auto date = ScanDate(sc, LayoutOf(locale))) {
    // A date alone gives midnight of that day.
    if (sc.AtEnd()) return QDateTime(*date, QTime(0, 0));
    if (auto time = ScanTime(sc, locale); time && sc.AtEnd()) return QDateTime(*date, *time);
  } else {
    Scanner timeOnly(text);
    if (auto time = ScanTime(timeOnly, locale); time && timeOnly.AtEnd())
      return QDateTime(QDate(1899, 12, 30), *time);
  }
  // Whatever DateTimeText writes in a locale whose times are no numbers
  // joined by separators ("9時30分00秒") reads back too.
  const QString trimmed = text.trimmed();
  // The date-and-time format is tried before the date alone.
  for (const QString& format : {ShortDateFormat(locale) + u' ' + LongTimeFormat(locale), ShortDateFormat(locale)}) {
    const QDateTime dt = locale.toDateTime(trimmed, format);
    if (dt.isValid()) return dt;
  }
  Invalid(text);
}

QTime ReadTime(const QString& text, const QLocale& locale) { return ReadDateTime(text, locale).time(); }

QString FormatYYYYMMDD(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
QString FormatHHNNSS(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }
QString FormatXmlDateTime(const QDateTime& dt) {
  return FormatYYYYMMDD(dt.date()) + u'T' + FormatHHNNSS(dt.time());
}
QString FormatYYMM(const QDate& d) { return d.toString(QStringLiteral("yyMM")); }

QString FormatDdmmaaaaHhmmss(const QDateTime& dt, const QLocale& locale) {
  // Day and month digits, the long weekday name, then "-" and the hours, minutes and seconds.
  return dt.toString(QStringLiteral("ddMM")) + locale.dayName(dt.date().dayOfWeek(), QLocale::LongFormat) +
         dt.toString(QStringLiteral("-HHmmss"));
}

QString DateText(const QDate& d, const QLocale& locale) { return locale.toString(d, ShortDateFormat(locale)); }

QString DateTimeText(const QDateTime& dt, const QLocale& locale, bool omitMidnight) {
  QString s = DateText(dt.date(), locale);
  // With omitMidnight, a time of exactly 00:00:00 is left out.
  if (omitMidnight && dt.time() == QTime(0, 0)) return s;
  return s + u' ' + locale.toString(dt.time(), LongTimeFormat(locale));
}

void UseProgramLocale() {
  // A system locale named "C" gets Portuguese (Brazil) as the default; any other system locale is
  // used as it is.
  if (QLocale::system().name() == QLatin1String("C"))
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  else
    QLocale::setDefault(QLocale::system());
}

}  // namespace cte::gui
