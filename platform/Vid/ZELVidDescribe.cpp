/*
 * Builds the text description of widgets as a run of key=value fields appended to the caller's
 * string. Each Append overload writes its key through AppendKey, then its value, through
 * AppendNumber for numbers. Nothing is cleared, so the fields stand in the order of the calls, and
 * a derived class can add its own after its base's.
 */
#include "Vid/ZELVidDescribe.h"

#include "System/ZELNumberFormat.h"

namespace ZELVidDescribe {

// With %g a number keeps at most six significant digits and no trailing zeros: 160.0 gives 160,
// 0.25 stays 0.25, and 1234567 becomes 1.23457e+06.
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

// The space goes before the key, so fields need no separator between them and the text does not
// end in one.
void AppendKey(std::string& text, const char* key) {
  text += ' ';
  text += key;
  text += '=';
}

void Append(std::string& text, const char* key, const ZELVidRectangle& rectangle) {
  AppendKey(text, key);
  text += '(';
  AppendNumber(text, static_cast<double>(rectangle.X));
  text += ',';
  AppendNumber(text, static_cast<double>(rectangle.Y));
  text += ',';
  AppendNumber(text, static_cast<double>(rectangle.Width));
  text += ',';
  AppendNumber(text, static_cast<double>(rectangle.Height));
  text += ')';
}

// A 20 by 20 dimension under the key icon gives " icon=20x20".
void Append(std::string& text, const char* key, const ZELMathPoint2Df& dimension) {
  AppendKey(text, key);
  AppendNumber(text, static_cast<double>(dimension.GetX()));
  text += 'x';
  AppendNumber(text, static_cast<double>(dimension.GetY()));
}

// Channels are written as numbers, not characters: an opaque mid grey of intensity 1 gives
// (128,128,128,255,1,0,0).
void Append(std::string& text, const char* key, const ZELVidColor& color) {
  AppendKey(text, key);
  text += '(';
  AppendNumber(text, static_cast<int>(color.Red));
  text += ',';
  AppendNumber(text, static_cast<int>(color.Green));
  text += ',';
  AppendNumber(text, static_cast<int>(color.Blue));
  text += ',';
  AppendNumber(text, static_cast<int>(color.Alpha));
  text += ',';
  AppendNumber(text, static_cast<double>(color.Intensity));
  text += ',';
  AppendNumber(text, static_cast<int>(color.PaletteIndex));
  text += ',';
  AppendNumber(text, static_cast<int>(color.Style));
  text += ')';
}

// Order inside the brackets: row, column, row span, column span, then the left, right, top and
// bottom attachments as 0 or 1 when they are flags.
void Append(std::string& text, const char* key, const ZELVidLayGridConstraints& constraints) {
  AppendKey(text, key);
  text += '(';
  AppendNumber(text, constraints.GetRow());
  text += ',';
  AppendNumber(text, constraints.GetColumn());
  text += ',';
  AppendNumber(text, constraints.GetRowSpan());
  text += ',';
  AppendNumber(text, constraints.GetColumnSpan());
  text += ',';
  AppendNumber(text, static_cast<int>(constraints.GetAttachLeft()));
  text += ',';
  AppendNumber(text, static_cast<int>(constraints.GetAttachRight()));
  text += ',';
  AppendNumber(text, static_cast<int>(constraints.GetAttachTop()));
  text += ',';
  AppendNumber(text, static_cast<int>(constraints.GetAttachBottom()));
  text += ')';
}

void Append(std::string& text, const char* key, int value) {
  AppendKey(text, key);
  AppendNumber(text, value);
}

// A null value reads the same as an empty one, as two quotes with nothing between.
void AppendQuoted(std::string& text, const char* key, const char* value) {
  AppendKey(text, key);
  text += '"';
  text += value != nullptr ? value : "";
  text += '"';
}

} // namespace ZELVidDescribe
