// A minimal terminal emulator for the tests: enough of a VT100 to show
// what the tool's output leaves on a screen of 80 x 24 or another size
// (xterm's wrapping of the last column included), so tests assert on the
// visible result rather than on escape bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tilekml::testing {

class Screen {
 public:
  enum class Encoding { Cp932, Utf8 };

  explicit Screen(Encoding encoding, int columns = 80, int rows = 24);

  void feed(std::string_view bytes);

  // A new width, as xterm takes it: every row keeps its cells up to the
  // new edge (a wide character cut in half goes), nothing moves to another
  // row, and the cursor stays within the row.
  void resize(int columns);

  // The row's characters in the screen's encoding, trailing blanks removed.
  std::string row(int r) const;
  // The row's cells with every blank kept (in code page 932, one byte per
  // cell).
  std::string cells(int r) const;
  // Every row, joined by '\n', for failure messages.
  std::string text() const;
  // True when some row contains `needle`, trailing blanks included.
  bool shows(std::string_view needle) const;

  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  int bells() const { return bells_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  void put(const std::string& character, int width);
  void lineFeed();
  void escape(char final, const std::string& parameters);
  void eraseCells(int r, int from, int to);
  std::string& cellAt(int r, int c);
  void decodeText(unsigned char byte);

  Encoding encoding_;
  int columns_;
  int rows_;
  // One string per cell: the character's bytes, "" for the second cell of
  // a wide character.
  std::vector<std::vector<std::string>> grid_;
  int row_ = 0;
  int column_ = 0;
  bool wrapPending_ = false;
  int bells_ = 0;
  enum class Parse { Text, Escape, Csi } parse_ = Parse::Text;
  std::string parameters_;
  std::string character_;
  int characterLeft_ = 0;
};

}  // namespace tilekml::testing
