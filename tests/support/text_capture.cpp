#include "support/text_capture.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tarn::test {

std::string captureText(const std::function<void(OutputFile&)>& write) {
  TempDir dir;
  OutputFile out;
  EXPECT_TRUE(out.open((dir / "out.c").string()));
  write(out);
  EXPECT_TRUE(out.close());
  return readText(dir / "out.c");
}

std::string captureLines(const std::function<void(OutputFile&)>& write) {
  const std::string text = captureText(write);
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    plain += text[i];
  }
  EXPECT_EQ(crlf(plain), text) << "every line must end in CR LF";
  return plain;
}

}  // namespace tarn::test
