// The walk over a campaign: lamella directories j_kl and the point files in them.
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "spikoall.hpp"

// Decimal digits without leading zeros ("0" alone allowed), at most six; -1 otherwise.
static int plain_number(const char* text, size_t len) {
  if (len == 0 || len > 6) return -1;
  if (text[0] == '0' && len > 1) return -1;
  int v = 0;
  for (size_t k = 0; k < len; k++) {
    if (text[k] < '0' || text[k] > '9') return -1;
    v = v * 10 + (text[k] - '0');
  }
  return v;
}

bool spikoall_lamella_name(const char* name, int* j, int* k, int* l) {
  const char* us = strchr(name, '_');
  if (!us) return false;
  int jv = plain_number(name, static_cast<size_t>(us - name));
  if (jv < 0) return false;
  const char* kl = us + 1;
  if (strlen(kl) != 2 || kl[0] < '0' || kl[0] > '9' || kl[1] < '0' || kl[1] > '9') return false;
  *j = jv;
  *k = kl[0] - '0';
  *l = kl[1] - '0';
  return true;
}

// The point number of a file name of the given kind, or -1. The number is written as the
// despikers write it into a path (decimal, no leading zeros), so the walk finds exactly the files
// the single-point programs would open.
static int point_of(const char* name, SpikoallKind kind) {
  const char* suffix = kind == SPIKOALL_SPLIT ? ".vel" : "_Probe_1_(A820).vel";
  size_t len = strlen(name), slen = strlen(suffix);
  if (len <= slen || strcmp(name + len - slen, suffix) != 0) return -1;
  return plain_number(name, len - slen);
}

namespace {
struct Lamella {
  std::string name;
  int j, k, l;
};
}  // namespace

int spikoall_walk(const char* dir, SpikoallWalk* w) {
  w->kind = SPIKOALL_NONE;
  w->points.clear();
  DIR* d = opendir(dir);
  if (!d) {
    fprintf(stderr, "spikoall: Kampagnenverzeichnis kann nicht gelesen werden: %s\n", dir);
    return -1;
  }
  std::vector<Lamella> lamellae;
  while (struct dirent* e = readdir(d)) {
    Lamella lam;
    if (spikoall_lamella_name(e->d_name, &lam.j, &lam.k, &lam.l)) {
      lam.name = e->d_name;
      lamellae.push_back(lam);
    }
  }
  closedir(d);
  std::sort(lamellae.begin(), lamellae.end(), [](const Lamella& a, const Lamella& b) {
    if (a.j != b.j) return a.j < b.j;
    if (a.k != b.k) return a.k < b.k;
    return a.l < b.l;
  });

  std::string first_of_kind[3];  // lamella directory where each kind was first seen
  bool unreadable = false;
  for (const Lamella& lam : lamellae) {
    std::string path = std::string(dir) + "/" + lam.name;
    DIR* ld = opendir(path.c_str());
    if (!ld) {
      if (errno == ENOTDIR) continue;  // a plain file of that name is no lamella
      fprintf(stderr, "spikoall: Lamellenverzeichnis kann nicht gelesen werden: %s\n", path.c_str());
      unreadable = true;
      continue;
    }
    std::vector<SpikoallPoint> found;
    bool kinds[3] = {false, false, false};
    while (struct dirent* e = readdir(ld)) {
      for (SpikoallKind kind : {SPIKOALL_SPLIT, SPIKOALL_PROBE}) {
        int p = point_of(e->d_name, kind);
        if (p < 0) continue;
        kinds[kind] = true;
        found.push_back({lam.name, lam.j, lam.k, lam.l, p});
      }
    }
    closedir(ld);
    if (kinds[SPIKOALL_SPLIT] && kinds[SPIKOALL_PROBE]) {
      fprintf(stderr, "spikoall: Lamelle enthaelt Punktdateien (N.vel) und Sondendateien "
              "(N_Probe_1_(A820).vel), nichts geaendert: %s\n", path.c_str());
      return -1;
    }
    for (SpikoallKind kind : {SPIKOALL_SPLIT, SPIKOALL_PROBE}) {
      if (!kinds[kind]) continue;
      if (first_of_kind[kind].empty()) first_of_kind[kind] = path;
      SpikoallKind other = kind == SPIKOALL_SPLIT ? SPIKOALL_PROBE : SPIKOALL_SPLIT;
      if (!first_of_kind[other].empty()) {
        fprintf(stderr, "spikoall: Kampagne enthaelt Punktdateien und Sondendateien (%s und %s), "
                "nichts geaendert: %s\n", first_of_kind[SPIKOALL_SPLIT].c_str(),
                first_of_kind[SPIKOALL_PROBE].c_str(), dir);
        return -1;
      }
      w->kind = kind;
    }
    std::sort(found.begin(), found.end(),
              [](const SpikoallPoint& a, const SpikoallPoint& b) { return a.point < b.point; });
    w->points.insert(w->points.end(), found.begin(), found.end());
  }
  return unreadable ? 1 : 0;
}
