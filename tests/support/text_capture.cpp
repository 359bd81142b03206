/*
 * Passes a caller's function a real array writer over an in-memory sink and returns the collected
 * text, in the C or the binary form. captureLines builds on captureText and also checks the line
 * ends.
 */
#include "support/text_capture.h"

#include <gtest/gtest.h>

#include "output/binary_array_writer.h"
#include "output/byte_sink.h"
#include "output/c_array_writer.h"
#include "support/test_support.h"

namespace tarn::test {

std::string captureText(const std::function<void(ArrayWriter&)>& write) {
  StringSink sink;
  {
    // The writer hands its text to the sink at the latest when it goes.
    CArrayWriter writer(sink);
    write(writer);
  }
  return sink.text();
}

std::string captureLines(const std::function<void(ArrayWriter&)>& write) {
  const std::string text = captureText(write);
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    plain += text[i];
  }
  // Restoring the line ends exposes a bare '\n': crlf puts a '\r' before it that text lacks.
  EXPECT_EQ(crlf(plain), text) << "every line must end in CR LF";
  return plain;
}

std::string captureBinary(const std::function<void(ArrayWriter&)>& write) {
  StringSink sink;
  BinaryArrayWriter writer(sink);
  write(writer);
  return sink.text();
}

}  // namespace tarn::test
