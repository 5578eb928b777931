/*
 * Builds a widget's description as a run of ` key=value` fields, each added to the end of the
 * caller's string, whose earlier text stays as it is. The Append overloads pick the layout from
 * the value's type, and all of them start with AppendKey and write numbers through AppendNumber.
 */
#include "Vid/ZELVidDescribe.h"

#include "System/ZELNumberFormat.h"

namespace ZELVidDescribe {

// %g keeps six significant digits and drops trailing zeros, so 160.0 reads 160 and 0.25 stays
// 0.25.
void AppendNumber(std::string& text, double value) {
  std::string number;
  ZELFormatNumber(number, value, "%g");
  text += number;
}

void AppendNumber(std::string& text, int value) {
  std::string number;
  ZELFormatNumber(number, value, "%d");
  text += number;
}

// The leading space parts this field from the one before, so callers add no separator of their
// own.
void AppendKey(std::string& text, const char* key) {
  text += ' ';
  text += key;
  text += '=';
}

namespace {

// ` key=(a,b,...)`, each number as AppendNumber writes it.
template <typename... Numbers>
void AppendTuple(std::string& text, const char* key, Numbers... numbers) {
  AppendKey(text, key);
  text += '(';
  // Empty for the first number and a comma from then on: 1, 2, 3 gives `(1,2,3)`.
  const char* separator = "";
  ((text += separator, AppendNumber(text, numbers), separator = ","), ...);
  text += ')';
}

} // namespace

void Append(std::string& text, const char* key, const ZELVidRectangle& rectangle) {
  AppendTuple(text, key, static_cast<double>(rectangle.X), static_cast<double>(rectangle.Y),
              static_cast<double>(rectangle.Width), static_cast<double>(rectangle.Height));
}

void Append(std::string& text, const char* key, const ZELMathPoint2Df& dimension) {
  AppendKey(text, key);
  AppendNumber(text, static_cast<double>(dimension.GetX()));
  text += 'x';
  AppendNumber(text, static_cast<double>(dimension.GetY()));
}

void Append(std::string& text, const char* key, const ZELVidColor& color) {
  // The casts select the AppendNumber overload: only Intensity goes as a double and keeps its
  // fraction.
  AppendTuple(text, key, static_cast<int>(color.Red), static_cast<int>(color.Green),
              static_cast<int>(color.Blue), static_cast<int>(color.Alpha),
              static_cast<double>(color.Intensity), static_cast<int>(color.PaletteIndex),
              static_cast<int>(color.Style));
}

void Append(std::string& text, const char* key, const ZELVidLayGridConstraints& constraints) {
  AppendTuple(text, key, constraints.GetRow(), constraints.GetColumn(), constraints.GetRowSpan(),
              constraints.GetColumnSpan(), static_cast<int>(constraints.GetAttachLeft()),
              static_cast<int>(constraints.GetAttachRight()),
              static_cast<int>(constraints.GetAttachTop()),
              static_cast<int>(constraints.GetAttachBottom()));
}

void Append(std::string& text, const char* key, int value) {
  AppendKey(text, key);
  AppendNumber(text, value);
}

void AppendQuoted(std::string& text, const char* key, const char* value) {
  AppendKey(text, key);
  text += '"';
  // Appending a null pointer to a std::string is undefined, so null is written as `""`.
  text += value != nullptr ? value : "";
  text += '"';
}

} // namespace ZELVidDescribe
