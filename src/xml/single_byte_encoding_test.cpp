#include "xml/single_byte_encoding.h"

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_converter.h"
#include "test_support.h"
#include "xml/xml_cursor.h"

namespace kalvex {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// What the system's converter itself (iconv on POSIX) makes of `in`; none when it refuses.
std::optional<std::string> SystemConverted(const char* to, const char* from, std::string_view in) {
  std::string out;
  if (!platform::SystemConvert(to, from, in, &out)) return std::nullopt;
  return out;
}

std::string Utf8(uint32_t cp) {
  char bytes[4];
  int32_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(cp));
  return std::string(bytes, static_cast<size_t>(length));
}

// Characters that are written as themselves in text and in attribute values.
bool WrittenAsIs(uint32_t cp) {
  if (cp < 0x20 || cp == '"' || cp == '&' || cp == '<' || cp == '>' || cp == '\'') return false;
  return cp < 0xD800 || (cp > 0xDFFF && cp < 0xFFFE) || cp > 0xFFFF;
}

TEST(SingleByteEncodingTest, SavesAndLoadsExactlyTheBytesOfIconv) {
  xmldom::UseSingleByteTables();
  ASSERT_TRUE(xmldom::HasSingleByteTable("ISO-8859-15"));
  EXPECT_TRUE(xmldom::HasSingleByteTable("iso-8859-15"));
  EXPECT_FALSE(xmldom::HasSingleByteTable("UTF-8"));
  EXPECT_FALSE(xmldom::HasSingleByteTable("windows-1252"));

  // Every character, in text and in an attribute, long enough to cross the chunks the
  // saver converts: a byte where iconv gives one, else a character reference.
  std::string text, expected;
  std::vector<uint32_t> characters;
  for (uint32_t cp = 0x20; cp < 0x10000; ++cp) characters.push_back(cp);
  for (uint32_t cp : {0x10000u, 0x1F697u, 0x10FFFDu}) characters.push_back(cp);
  for (uint32_t cp : characters) {
    if (!WrittenAsIs(cp)) continue;
    const std::string utf8 = Utf8(cp);
    text += utf8;
    const std::optional<std::string> byte = SystemConverted("ISO-8859-15", "UTF-8", utf8);
    expected += byte ? *byte : "&#" + std::to_string(cp) + ";";
  }
  TempDir dir;
  XMLCursorPtr doc = CreateXMLCursor();
  doc->LoadXML("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><r a=\"" + text + "\">" + text +
               "</r>");
  doc->Save(dir / "all.xml");
  const std::string saved = ReadFile(dir / "all.xml");
  EXPECT_TRUE(saved == "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n<r a=\"" + expected +
                           "\">" + expected + "</r>\n");

  // Every byte that may stand in text, many times over, read back as iconv reads it.
  std::string bytes;
  for (int b = 0x20; b < 0x100; ++b)
    if (b != '&' && b != '<') bytes += static_cast<char>(b);
  std::string body;
  for (int i = 0; i < 300; ++i) body += bytes;
  WriteFile(dir / "in.xml",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n<r>" + body + "</r>\n");
  XMLCursorPtr in = CreateXMLCursor();
  in->Load(dir / "in.xml");
  const std::optional<std::string> decoded = SystemConverted("UTF-8", "ISO-8859-15", body);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(in->GetValue(".") == *decoded);
}

}  // namespace
}  // namespace kalvex
