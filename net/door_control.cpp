// ReadDoorControl of door_control.h: the lines as a settings file has them
// (CR, CR LF or a lone LF end a line, 0x1A ends the text), the number with
// the door's own conversion and its low 8 bits.
#include "net/door_control.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "common/short_text.h"
#include "common/text_to_number.h"

DoorControl ReadDoorControl(const std::string& path) {
  DoorControl control;
  std::ifstream in(path, std::ios::binary);
  if (!in) return control;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size() && lines.size() < 5) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  control.read = true;
  if (lines.size() >= 3) {
    control.fieldLength = static_cast<uint8_t>(TextToNumber(ShortText(lines[2])).value & 0xFF);
  }
  if (lines.size() >= 5) control.boardName = lines[4];
  return control;
}
