// ShownEntries of shown_entries.h.
#include "moderate/shown_entries.h"

#include "common/short_text.h"

namespace moderate {

void ShownEntries::Show(const StreamedEntry& entry) {
  text_ += std::to_string(entry.number);
  text_ += '\t';
  text_ += ShownText(entry.head, as_);
  if (entry.Length() > ShortText::kMaxLength) {
    text_ += "\t(" + std::to_string(entry.Length()) + " characters, shown cut to the " +
             std::to_string(ShortText::kMaxLength) + " the picker shows)";
  }
  text_ += '\n';
  Added();
}

void ShownEntries::ShowCall(const LoggedCall& call) {
  for (std::string_view field : {call.time, call.node, call.speed, call.outcome}) {
    text_ += '\t';
    text_ += field;
  }
  text_ += '\t';
  // The log keeps the upper half as it is: the terminal's form is made anew.
  text_ += ShownText(LoggedText(call.caller).value_or(""), as_);
  text_ += '\n';
  Added();
}

void ShownEntries::Added() {
  if (text_.size() >= 65536) Flush();
}

void ShownEntries::Flush() {
  if (!text_.empty()) output_.Out(text_);
  text_.clear();
}

}  // namespace moderate
