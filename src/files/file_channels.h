// Numbered file channels: open, print, byte access, length, close, delete.
// Every failure is signalled as a runtime error with its own location.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "files/channel_table.h"
#include "numeric/extended.h"
#include "values/print_layout.h"
#include "values/string_value.h"

namespace tilekml {

void openChannel(ChannelTable& table, const StringValue& name, std::uint16_t mode, std::uint16_t share,
                 std::uint16_t channel, bool hasRecordLength = false, std::int32_t recordLength = 0);

void selectPrintChannel(ChannelTable& table, std::uint16_t channel);

// Items of a print statement to the selected channel.
void printItem(ChannelTable& table, std::string_view item, Separator separator);
// A number item's text is its print item text; `rewrite`, when given, turns
// that text into the form a file format asks for before it is written.
using NumberTextRewrite = std::string (*)(std::string printItemText);
void printNumberItem(ChannelTable& table, double value, Separator separator, NumberTextRewrite rewrite = nullptr);
void printNumberItem(ChannelTable& table, Extended value, ArithmeticState& state, Separator separator,
                     NumberTextRewrite rewrite = nullptr);

// Closes the listed channels, or all of them for an empty list.
void closeChannels(ChannelTable& table, std::initializer_list<std::uint16_t> channels);

std::int32_t fileLength(ChannelTable& table, std::uint16_t channel);
void seekChannel(ChannelTable& table, std::uint16_t channel, std::uint32_t offset, std::int32_t origin);
// With count 0, as many bytes as the string holds.
void getBytes(ChannelTable& table, std::uint16_t channel, std::uint32_t count, StringValue& variable);
void putBytes(ChannelTable& table, std::uint16_t channel, std::uint32_t count, const StringValue& variable);
void killFile(ChannelTable& table, const StringValue& name);

}  // namespace tilekml
