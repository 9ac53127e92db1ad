// Print statements to a file channel: the column kept across statements,
// the separators, and one write per item.
#include <cstdint>
#include <string>
#include <utility>

#include "errors/error_signal.h"
#include "files/channel_io.h"
#include "files/file_channels.h"
#include "numeric/number_text.h"

namespace tilekml {
namespace {

constexpr auto MAX_SEPARATOR_BYTES = static_cast<std::size_t>(PRINT_ZONE_WIDTH);

// Where a print item fails: reading the control block, or writing.
struct PrintSites {
  LocationCode layout;
  LocationCode write;
};

constexpr PrintSites STRING_SITES = {LOC_PRINT_STRING_LAYOUT, LOC_PRINT_STRING_WRITE};
constexpr PrintSites VARIABLE_SITES = {LOC_PRINT_VARIABLE_LAYOUT, LOC_PRINT_VARIABLE_WRITE};
constexpr PrintSites EXPRESSION_SITES = {LOC_PRINT_EXPRESSION_LAYOUT, LOC_PRINT_EXPRESSION_WRITE};

// The column after the item's bytes, as a 16-bit count that wraps.
std::uint16_t columnAfter(std::uint16_t column, std::string_view item) {
  if (item == "\f") return 0;  // a lone form feed starts a new page
  for (char c : item) {
    switch (c) {
      case '\t':
        column = static_cast<std::uint16_t>((column & ~(TAB_STOP - 1)) + TAB_STOP);
        break;
      case '\r':
        column = 0;
        break;
      case '\n':
        break;
      default:
        ++column;
        break;
    }
  }
  return column;
}

bool isPrintable(FileKind kind) {
  return kind == FileKind::SequentialOutput || kind == FileKind::Append || kind == FileKind::BinaryWrite ||
         kind == FileKind::BinaryReadWrite;
}

// `text` holds the item; the separator's bytes are added to it so that the
// whole item goes out in one write.
void printToFile(ChannelTable& table, std::string& text, Separator separator, PrintSites sites) {
  Dcb* dcb = channelDcb(table, table.printChannel);
  if (dcb == nullptr) signalError(ERR_INTERNAL, sites.layout);

  std::uint16_t column = columnAfter(dcb->column, text);
  switch (separator) {
    case Separator::NewLine:
      text += "\r\n";
      column = 0;
      break;
    case Separator::Zone: {
      // 1 to 14 blanks: an item ending on a zone boundary gets a whole zone.
      auto blanks = static_cast<std::uint16_t>(PRINT_ZONE_WIDTH - column % PRINT_ZONE_WIDTH);
      text.append(blanks, ' ');
      column = static_cast<std::uint16_t>(column + blanks);
      break;
    }
    case Separator::Adjoin:
      break;
  }
  dcb->column = column;

  if (!isPrintable(dcb->kind)) signalError(ERR_BAD_MODE, sites.write);
  writeAtPosition(table, *dcb, text.data(), text.size(), sites.write);
}

}  // namespace

void selectPrintChannel(ChannelTable& table, std::uint16_t channel) {
  if (!isChannelNumber(channel)) signalError(ERR_BAD_CHANNEL, LOC_SELECT_CHANNEL_RANGE);
  if (!table.dcbs[channel]) signalError(ERR_NOT_OPEN, LOC_SELECT_NOT_OPEN);
  table.printChannel = channel;
}

void printItem(ChannelTable& table, std::string_view item, Separator separator) {
  std::string text;
  allocateOrSignal([&] { text.reserve(item.size() + MAX_SEPARATOR_BYTES); }, LOC_PRINT_STRING_MEMORY,
                   ERR_NO_PRINT_MEMORY);
  text.assign(item);
  printToFile(table, text, separator, STRING_SITES);
}

void printNumberItem(ChannelTable& table, double value, Separator separator, NumberTextRewrite rewrite) {
  std::string text = formatPrintNumber(value);
  if (rewrite != nullptr) text = rewrite(std::move(text));
  printToFile(table, text, separator, VARIABLE_SITES);
}

void printNumberItem(ChannelTable& table, Extended value, ArithmeticState& state, Separator separator,
                     NumberTextRewrite rewrite) {
  // A value beyond the double range raises here, before anything is written.
  std::string text = formatPrintNumber(value, state);
  if (rewrite != nullptr) text = rewrite(std::move(text));
  printToFile(table, text, separator, EXPRESSION_SITES);
}

}  // namespace tilekml
