// Fuzz target: arbitrary bytes as a velocity or probe file. The ".mp" output must consist of
// complete lines of six tab-separated fields, never more lines than the input has line feeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messpunkt.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t feeds = 0;
  for (size_t i = 0; i < size; i++) feeds += data[i] == '\n';
  for (HeightsChain chain : {HEIGHTS_SPLIT_FILES, HEIGHTS_PROBE_FILE}) {
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!in) return 0;
    char* out_text = nullptr;
    size_t out_len = 0;
    FILE* out = open_memstream(&out_text, &out_len);
    bool read_error = false;
    int written = copy_point_lines(chain, in, out, 0.1205f, 15.0f, &read_error);
    fclose(in);
    fclose(out);
    if (read_error || written < 0 || static_cast<size_t>(written) > feeds) abort();
    int lines = 0, tabs = 0;
    for (size_t i = 0; i < out_len; i++) {
      if (out_text[i] == '\t') tabs++;
      if (out_text[i] == '\n') {
        if (tabs != 5) abort();
        tabs = 0;
        lines++;
      }
    }
    if (lines != written || (out_len > 0 && out_text[out_len - 1] != '\n')) abort();
    free(out_text);
  }
  return 0;
}
