#include "support/screen.h"

#include <algorithm>
#include <cstdlib>

namespace tilekml::testing {
namespace {

int parameter(const std::string& parameters, std::size_t index, int fallback) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = parameters.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  int value = std::atoi(parameters.c_str() + start);
  return value > 0 ? value : fallback;
}

bool isCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Wide unless ASCII or half-width katakana: good enough for Japanese text.
int utf8Width(const std::string& character) {
  auto first = static_cast<unsigned char>(character[0]);
  if (first < 0x80) return 1;
  if (character.size() == 3 && first == 0xEF) {
    unsigned cp = ((first & 0x0Fu) << 12) | ((static_cast<unsigned char>(character[1]) & 0x3Fu) << 6) |
                  (static_cast<unsigned char>(character[2]) & 0x3Fu);
    if (cp >= 0xFF61 && cp <= 0xFF9F) return 1;
  }
  return 2;
}

}  // namespace

Screen::Screen(Encoding encoding, int columns, int rows)
    : encoding_(encoding),
      columns_(columns),
      rows_(rows),
      grid_(static_cast<std::size_t>(rows), std::vector<std::string>(static_cast<std::size_t>(columns), " ")) {}

void Screen::lineFeed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  grid_.erase(grid_.begin());
  grid_.emplace_back(static_cast<std::size_t>(columns_), " ");
}

std::string& Screen::cellAt(int r, int c) { return grid_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }

void Screen::eraseCells(int r, int from, int to) {
  for (int c = from; c < to; ++c) cellAt(r, c) = " ";
}

void Screen::put(const std::string& character, int width) {
  if (wrapPending_ || column_ + width > columns_) {
    // A wide character that does not fit in the last column wraps whole.
    if (!wrapPending_) eraseCells(row_, column_, columns_);
    wrapPending_ = false;
    column_ = 0;
    lineFeed();
  }
  cellAt(row_, column_) = character;
  if (width == 2) cellAt(row_, column_ + 1) = "";
  column_ += width;
  if (column_ >= columns_) {
    column_ = columns_ - 1;
    wrapPending_ = true;
  }
}

void Screen::escape(char final, const std::string& parameters) {
  int n = parameter(parameters, 0, 1);
  switch (final) {
    case 'A':
      row_ = std::max(0, row_ - n);
      break;
    case 'B':
      row_ = std::min(rows_ - 1, row_ + n);
      break;
    case 'C':
      column_ = std::min(columns_ - 1, column_ + n);
      break;
    case 'D':
      column_ = std::max(0, column_ - n);
      break;
    case 'H':
      row_ = std::min(rows_, parameter(parameters, 0, 1)) - 1;
      column_ = std::min(columns_, parameter(parameters, 1, 1)) - 1;
      break;
    case 'K':
      eraseCells(row_, column_, columns_);
      break;
    case 'J':
      eraseCells(row_, column_, columns_);
      for (int r = row_ + 1; r < rows_; ++r) eraseCells(r, 0, columns_);
      break;
    default:
      break;
  }
  wrapPending_ = false;
}

void Screen::decodeText(unsigned char byte) {
  if (characterLeft_ > 0) {
    character_ += static_cast<char>(byte);
    if (--characterLeft_ == 0) {
      put(character_, encoding_ == Encoding::Cp932 ? 2 : utf8Width(character_));
      character_.clear();
    }
    return;
  }
  character_ = std::string(1, static_cast<char>(byte));
  if (encoding_ == Encoding::Cp932) {
    if (isCp932Lead(byte)) {
      characterLeft_ = 1;
      return;
    }
  } else if (byte >= 0xC0) {
    characterLeft_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    return;
  }
  put(character_, 1);
  character_.clear();
}

void Screen::feed(std::string_view bytes) {
  for (char text : bytes) {
    const auto byte = static_cast<unsigned char>(text);
    if (parse_ == Parse::Escape) {
      parse_ = byte == '[' ? Parse::Csi : Parse::Text;
      parameters_.clear();
      continue;
    }
    if (parse_ == Parse::Csi) {
      if (byte >= 0x40 && byte <= 0x7E) {
        escape(static_cast<char>(byte), parameters_);
        parse_ = Parse::Text;
      } else {
        parameters_ += static_cast<char>(byte);
      }
      continue;
    }
    if (characterLeft_ == 0) {
      if (byte == 0x1B) {
        parse_ = Parse::Escape;
        continue;
      }
      if (byte == '\r') {
        column_ = 0;
        wrapPending_ = false;
        continue;
      }
      if (byte == '\n') {
        lineFeed();
        wrapPending_ = false;
        continue;
      }
      if (byte == '\a') {
        ++bells_;
        continue;
      }
      if (byte == '\b') {
        column_ = std::max(0, column_ - 1);
        wrapPending_ = false;
        continue;
      }
    }
    decodeText(byte);
  }
}

void Screen::resize(int columns) {
  for (std::vector<std::string>& cells : grid_) {
    // The first half of a wide character whose second half is cut off.
    if (columns < columns_ && cells[static_cast<std::size_t>(columns)].empty()) {
      cells[static_cast<std::size_t>(columns - 1)] = " ";
    }
    cells.resize(static_cast<std::size_t>(columns), " ");
  }
  columns_ = columns;
  column_ = std::min(column_, columns_ - 1);
  wrapPending_ = false;
}

std::string Screen::row(int r) const {
  std::string out;
  for (const std::string& cell : grid_[static_cast<std::size_t>(r)]) out += cell;
  std::size_t end = out.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : out.substr(0, end + 1);
}

std::string Screen::cells(int r) const {
  std::string out;
  for (const std::string& cell : grid_[static_cast<std::size_t>(r)]) out += cell;
  return out;
}

std::string Screen::text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) out += row(r) + "\n";
  return out;
}

bool Screen::shows(std::string_view needle) const {
  for (int r = 0; r < rows_; ++r) {
    if (cells(r).find(needle) != std::string::npos) return true;
  }
  return false;
}

}  // namespace tilekml::testing
