// Fuzz target of the series readers: the input is split at the first NUL byte into a velocity
// and a correlation file; the whole input is also read as a probe file. Each result must stay
// inside the capacity, and the statistics, detection and filling must run on it (filling only
// where every run has two support points, since a single one ends the program by design).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "despike.hpp"

static SpikeSeries series;

static FILE* memory_file(const uint8_t* data, size_t size) {
  FILE* f = tmpfile();
  if (!f) return nullptr;
  if (size) fwrite(data, 1, size, f);
  rewind(f);
  return f;
}

static bool fillable(const SpikeSeries* s) {
  for (int i = 1; i <= s->n; i++) {
    if (!s->flag[i]) continue;
    int e = spike_run_end(s, i);
    bool before = i - 3 >= 1 && !s->flag[i - 3];
    bool after2 = e + 1 <= s->n && !s->flag[e + 1];
    if (!before && !after2) return false;
    i = e;
  }
  return true;
}

static void exercise(SpikeSeries* s) {
  if (s->n < 0 || s->n > SPIKE_CAPACITY) __builtin_trap();
  spike_differences(s);
  SpikePass p;
  for (int pass = 0; pass < 2; pass++) {
    spike_pass_statistics(s, &p, nullptr, nullptr);
    spike_detect(s, &p, SPIKE_COR_XYZ, nullptr);
  }
  if (fillable(s)) spike_fill_all(s);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* split = static_cast<const uint8_t*>(memchr(data, 0, size));
  size_t vel_size = split ? static_cast<size_t>(split - data) : size;
  size_t cor_off = split ? vel_size + 1 : size;
  FILE* vel = memory_file(data, vel_size);
  FILE* cor = memory_file(data + cor_off, size - cor_off);
  if (vel && cor) {
    int component = size ? data[0] % 4 : 1;
    if (spike_read_split(vel, cor, component, &series) == SPIKE_READ_OK) exercise(&series);
  }
  if (vel) fclose(vel);
  if (cor) fclose(cor);
  FILE* probe = memory_file(data, size);
  if (probe) {
    if (spike_read_probe(probe, 2, &series) == SPIKE_READ_OK) exercise(&series);
    fclose(probe);
  }
  FILE* req = memory_file(data, size);
  if (req) {
    SpikeRequest r;
    spike_read_request(req, &r);
    if (strlen(r.lamella) >= sizeof r.lamella) __builtin_trap();
    fclose(req);
  }
  return 0;
}
