#include "info_texts.h"

#include <sstream>
#include <vector>

#include "rnqent.h"

namespace rnqdlg {
namespace {

std::vector<std::string> linesOf(const char* text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string lineOr(const std::vector<std::string>& lines, std::size_t index) {
  return index < lines.size() ? lines[index] : std::string();
}

}  // namespace

std::string cutToLine(std::string text) {
  if (text.size() > kLineCapacity)
    text.resize(kLineCapacity);
  return text;
}

MakerLines makerLines() {
  // One source for the maker's lines: the utility library's own texts. The
  // support text is name, street, town, an empty line and the e-mail address;
  // the product text ends with the web address.
  char support[RNQ_TEXT_BUFFER_SIZE] = {};
  char product[RNQ_TEXT_BUFFER_SIZE] = {};
  std::vector<std::string> supportLines = linesOf(techSupport(support));
  std::vector<std::string> productLines = linesOf(prodInfo("", 0.0f, "", "", product));
  MakerLines lines;
  lines.name = lineOr(supportLines, 0);
  lines.street = lineOr(supportLines, 1);
  lines.town = lineOr(supportLines, 2);
  lines.mail = lineOr(supportLines, 4);
  lines.web = productLines.empty() ? std::string() : productLines.back();
  return lines;
}

}  // namespace rnqdlg
