// Every message the compiler prints, described for people who do not read its Japanese
// console text alone: a stable code, the severity, what it means and what to do about it,
// in English (translated in po/). A printed message is told apart by its shape, made from the
// message functions themselves, so that the texts stay written once (base/messages).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zrk {

enum class MessageSeverity { kInfo, kWarning, kError };

// One message of base/messages.
struct MessageEntry {
  std::string_view code;      // e.g. "syntax-error"
  std::string_view function;  // the function of base/messages that makes it, e.g. "SyntaxError"
  MessageSeverity severity;
  // The message with every argument given as a placeholder (kTextHole, kNumberHole).
  std::string (*sample)();
  // What it means and what to do; their translations are the zrktool catalogue's (po/).
  std::string_view english;  // what it means
  std::string_view todo;     // what to do
};

// The placeholder text for a name and the placeholder number in a sample.
inline constexpr std::string_view kTextHole = "\x01\x01";
inline constexpr int kNumberHole = 1000003;

// Every message, in the order of base/messages.
std::span<const MessageEntry> MessageCatalogue();

// The entry of that code, or nullptr.
const MessageEntry* FindMessage(std::string_view code);

// A printed message told apart: its entry and the texts that stood for its placeholders.
struct MessageMatch {
  const MessageEntry* entry = nullptr;
  std::vector<std::string> args;
};

// The entry whose shape `printed` (the exact bytes of one message) has; nothing for bytes
// that are no message of the compiler.
std::optional<MessageMatch> MatchMessage(std::string_view printed);

// The sample with its placeholders written as `text` and `number` stand-ins, e.g. "NAME", "N".
std::string SampleWith(const MessageEntry& entry, std::string_view text, std::string_view number);

}  // namespace zrk
