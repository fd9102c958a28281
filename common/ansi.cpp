// The ANSI sequence builders of ansi.h.
#include "common/ansi.h"

ShortText NumToText(int64_t value) {
  // Digits are produced from the back; the magnitude is taken unsigned so
  // that the most negative value has one too.
  char digits[20];
  int count = 0;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  ShortText text;
  if (value < 0) text.Append('-');
  while (count > 0) text.Append(static_cast<uint8_t>(digits[--count]));
  return text;
}

ShortText AnsiColor(ColorIndex foreground, ColorIndex background) {
  // A colour line can hold any byte; like a PC text attribute, only the low
  // four bits of a foreground and the low three of a background are colour,
  // so larger values keep those bits instead of reading past the table.
  foreground &= 0x0F;
  background &= 0x07;
  ShortText text = "\x1b[";
  if (foreground <= 7) {
    text.Append("0;");
  } else {
    text.Append("1;");
    foreground -= 8;
  }
  text.Append(NumToText(AnsiColorTable[foreground]));
  text.Append(';');
  text.Append(NumToText(AnsiColorTable[background] + 10));
  text.Append('m');
  return text;
}

ShortText AnsiGotoXY(uint8_t column, uint8_t row) {
  ShortText text = "\x1b[";
  text.Append(NumToText(row));
  text.Append(';');
  text.Append(NumToText(column));
  text.Append('H');
  return text;
}
