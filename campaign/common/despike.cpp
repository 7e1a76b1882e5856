// Reading of the request and the series, difference series, pass statistics, detection and gap
// filling of the phase-space despiker (quantities as in despike.hpp).
#include "despike.hpp"

#include <cmath>
#include <cstring>

#include "number_text.hpp"

int spike_read_line(FILE* f, char buf[SPIKE_LINE], bool* terminated) {
  size_t len = 0;
  bool any = false;
  int c;
  *terminated = false;
  // One program thread reads a stream at a time: no locking per character.
  while ((c = getc_unlocked(f)) != EOF) {
    any = true;
    if (c == '\n') {
      *terminated = true;
      break;
    }
    if (len < SPIKE_LINE - 1) buf[len++] = static_cast<char>(c);
  }
  buf[len] = '\0';
  return any ? 1 : 0;
}

static bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads one word as "%s" does: blanks passed over, then the characters up to the next blank
// copied to `word` (which holds a whole line).  Returns the position after it, or nullptr when
// the line has no further word.
static const char* scan_word(const char* p, char* word) {
  while (is_blank(*p)) p++;
  if (*p == '\0') return nullptr;
  size_t n = 0;
  while (*p != '\0' && !is_blank(*p)) word[n++] = *p++;
  word[n] = '\0';
  return p;
}

int spike_read_request(FILE* f, SpikeRequest* req) {
  char line[SPIKE_LINE];
  bool terminated;
  req->lamella[0] = '\0';
  req->point = 0;
  req->component = 0;
  if (!spike_read_line(f, line, &terminated)) return SPIKE_READ_EMPTY;
  // "%s%i%i": the lamella buffer holds a whole line, so the name can never overrun it.
  const char* p = scan_word(line, req->lamella);
  if (!p) return SPIKE_READ_EMPTY;
  if ((p = scan_int(p, &req->point)) != nullptr) scan_int(p, &req->component);
  return SPIKE_READ_OK;
}

void spike_clear(SpikeSeries* s) { memset(s, 0, sizeof *s); }

// Scalars and sample 0 only; the per-sample entries are zeroed as each sample is added, so a
// series never sees values of an earlier read.
static void reset_series(SpikeSeries* s) {
  s->n = 0;
  s->S_v = s->S_dv = s->S_d2v = 0.0;
  s->count = 0;
  s->vx[0] = s->vy[0] = s->vz[0] = s->corx[0] = s->cory[0] = s->corz[0] = 0.0;
  s->v[0] = s->dv[0] = s->d2v[0] = s->u[0] = s->du[0] = s->d2u[0] = 0.0;
  s->flag[0] = false;
}

static void add_sample(SpikeSeries* s) {
  int i = ++s->n;
  s->vx[i] = s->vy[i] = s->vz[i] = s->corx[i] = s->cory[i] = s->corz[i] = 0.0;
  s->v[i] = s->dv[i] = s->d2v[i] = s->u[i] = s->du[i] = s->d2u[i] = 0.0;
  s->flag[i] = false;
}

double* spike_component(SpikeSeries* s, int component) {
  switch (component) {
    case 1: return s->vx;
    case 2: return s->vy;
    case 3: return s->vz;
    default: return nullptr;
  }
}

// Reads the first six numbers of a line as sscanf's "%lf" x 6 does and stores those read into
// the places given (nullptr: read and dropped); the fields after the first one that is not a
// number keep their values.
static void read_fields(const char* line, double* const place[6]) {
  double d[6];
  int n = scan_doubles(line, d, 6);
  for (int k = 0; k < n; k++)
    if (place[k]) *place[k] = d[k];
}

static void select_component(SpikeSeries* s, int component) {
  int i = s->n;
  const double* c = spike_component(s, component);
  s->v[i] = c ? c[i] : 0.0;
}

// First-line rule: six numbers are data (rewind), five fields "word word integer word word" are
// the marker line of an earlier run, anything else is a header.
static int first_line(FILE* f) {
  char line[SPIKE_LINE];
  bool terminated;
  if (!spike_read_line(f, line, &terminated)) return SPIKE_READ_OK;
  double d[6];
  if (scan_doubles(line, d, 6) == 6) {
    rewind(f);
    return SPIKE_READ_OK;
  }
  // "%s%s%i%s%s" all five read: the marker line.
  char word[SPIKE_LINE];
  int k;
  const char* p = scan_word(line, word);
  if (p) p = scan_word(p, word);
  if (p) p = scan_int(p, &k);
  if (p) p = scan_word(p, word);
  if (p) p = scan_word(p, word);
  return p ? SPIKE_READ_MARKED : SPIKE_READ_OK;
}

int spike_read_split(FILE* vel, FILE* cor, int component, SpikeSeries* s) {
  reset_series(s);
  int rc = first_line(vel);
  if (rc != SPIKE_READ_OK) return rc;
  char line[SPIKE_LINE], cline[SPIKE_LINE];
  bool terminated, cterminated;
  spike_read_line(cor, cline, &cterminated);  // the correlation header is always dropped
  // Sample k takes correlation line k + 1, so equally long files without headers leave the last
  // sample without one; such samples keep correlation 0.
  int with_cor = 0;  // samples 1..with_cor have a correlation line
  bool cor_left = true;
  while (spike_read_line(vel, line, &terminated) && terminated) {
    if (s->n >= SPIKE_CAPACITY) return SPIKE_READ_TOO_LONG;
    // In step with the velocity line; a last correlation line without line feed still counts.
    if (cor_left) cor_left = spike_read_line(cor, cline, &cterminated) != 0;
    add_sample(s);
    int i = s->n;
    // Time, sample number and status first; fields that are not there keep their 0.
    double* const vel[6] = {nullptr, nullptr, nullptr, &s->vx[i], &s->vy[i], &s->vz[i]};
    read_fields(line, vel);
    if (cor_left) {
      double* const corr[6] = {nullptr, nullptr, nullptr, &s->corx[i], &s->cory[i], &s->corz[i]};
      read_fields(cline, corr);
      with_cor = i;
    }
    select_component(s, component);
  }
  // Only the correlations of the tested samples 3..n-2 are ever looked at.
  if (with_cor < s->n - 2 && s->n - 2 >= 3) return SPIKE_READ_COR_SHORT;
  return SPIKE_READ_OK;
}

int spike_read_probe(FILE* probe, int component, SpikeSeries* s) {
  reset_series(s);
  int rc = first_line(probe);
  if (rc != SPIKE_READ_OK) return rc;
  char line[SPIKE_LINE];
  bool terminated;
  while (spike_read_line(probe, line, &terminated) && terminated) {
    if (s->n >= SPIKE_CAPACITY) return SPIKE_READ_TOO_LONG;
    add_sample(s);
    int i = s->n;
    double* const field[6] = {&s->vx[i], &s->vy[i], &s->vz[i], &s->corx[i], &s->cory[i], &s->corz[i]};
    read_fields(line, field);
    select_component(s, component);
  }
  return SPIKE_READ_OK;
}

void spike_differences(SpikeSeries* s) {
  int n = s->n;
  for (int i = 1; i <= n; i++) s->dv[i] = s->d2v[i] = 0.0;
  for (int i = 2; i <= n - 1; i++) s->dv[i] = (s->v[i + 1] - s->v[i - 1]) * 0.5;
  for (int i = 3; i <= n - 2; i++) s->d2v[i] = (s->dv[i + 1] - s->dv[i - 1]) * 0.5;
  s->S_v = s->S_dv = s->S_d2v = 0.0;
  for (int i = 1; i <= n; i++) s->S_v += s->v[i];
  for (int i = 2; i <= n - 1; i++) s->S_dv += s->dv[i];
  for (int i = 3; i <= n - 2; i++) s->S_d2v += s->d2v[i];
}

void spike_pass_statistics(SpikeSeries* s, SpikePass* p,
                           void (*dev_line)(void* ctx, int i, double u, double du, double d2u),
                           void* ctx) {
  int n = s->n;
  double L_v = 0.0, L_dv = 0.0, L_d2v = 0.0;
  p->n_l = 0;
  for (int i = 1; i <= n; i++) {
    if (!s->flag[i]) continue;
    p->n_l++;
    L_v += s->v[i];
    L_dv += s->dv[i];
    L_d2v += s->d2v[i];
  }
  p->n_v = n - p->n_l;
  double n_v = p->n_v;
  p->M_v = (s->S_v - L_v) / n_v;
  p->M_dv = (s->S_dv - L_dv) / (n_v - 2.0);
  p->M_d2v = (s->S_d2v - L_d2v) / (n_v - 4.0);

  p->Q_u = p->Q_du = p->Q_d2u = p->S_ud2u = 0.0;
  p->U = p->DU = p->D2U = 0.0;
  for (int i = 3; i <= n - 2; i++) {
    if (s->flag[i]) continue;
    double u = s->v[i] - p->M_v;
    double du = s->dv[i] - p->M_dv;
    double d2u = s->d2v[i] - p->M_d2v;
    s->u[i] = u;
    s->du[i] = du;
    s->d2u[i] = d2u;
    p->Q_u += u * u;
    p->Q_du += du * du;
    p->Q_d2u += d2u * d2u;
    p->S_ud2u += u * d2u;
    if (fabs(u) > p->U) p->U = fabs(u);
    if (fabs(du) > p->DU) p->DU = fabs(du);
    if (fabs(d2u) > p->D2U) p->D2U = fabs(d2u);
    if (dev_line) dev_line(ctx, i, u, du, d2u);
  }

  // Too short a series (n_v <= 5) gives non-numbers here; every ellipse test is then false.
  double sigma_u = sqrt(p->Q_u / (n_v - 5.0));
  double sigma_du = sqrt(p->Q_du / (n_v - 5.0));
  double sigma_d2u = sqrt(p->Q_d2u / (n_v - 5.0));
  double lambda_u = sqrt(2.0 * log(n_v));
  double lambda_du = sqrt(2.0 * log(n_v - 2.0));
  double lambda_d2u = sqrt(2.0 * log(n_v - 4.0));
  p->T_u = sigma_u * lambda_u;
  p->T_du = sigma_du * lambda_du;
  p->T_d2u = sigma_d2u * lambda_d2u;

  // Semi-axes a, b of the ellipse rotated by theta that meets the thresholds on both axes:
  //   a cos(theta) + b sin(theta) = T_u,  a sin(theta) + b cos(theta) = T_d2u.
  double theta = atan2(p->S_ud2u, p->Q_u);
  p->theta = theta;
  p->b = (p->T_u * tan(theta) - p->T_d2u) / (sin(theta) * tan(theta) - cos(theta));
  p->a = p->T_u / cos(theta) - p->b * tan(theta);
}

int spike_detect(SpikeSeries* s, const SpikePass* p, SpikeCorrelationTest cor, bool* passed) {
  int flagged = 0;
  bool any_passed = false;
  double ct = cos(p->theta), st = sin(p->theta);
  for (int i = 3; i <= s->n - 2; i++) {
    double u = s->u[i], du = s->du[i], d2u = s->d2u[i];
    bool hit = u * u / (p->T_u * p->T_u) + du * du / (p->T_du * p->T_du) > 1.0;
    if (!hit) hit = du * du / (p->T_du * p->T_du) + d2u * d2u / (p->T_d2u * p->T_d2u) > 1.0;
    if (!hit) {
      double r1 = u * ct - d2u * st;
      double r2 = u * st + d2u * ct;
      hit = r1 * r1 / (p->a * p->a) + r2 * r2 / (p->b * p->b) > 1.0;
    }
    if (!hit) hit = s->corx[i] < SPIKE_MIN_CORRELATION || s->cory[i] < SPIKE_MIN_CORRELATION;
    if (!hit && cor == SPIKE_COR_XYZ) hit = s->corz[i] < SPIKE_MIN_CORRELATION;
    if (hit) {
      s->flag[i] = true;
      s->count++;
      flagged++;
    } else {
      any_passed = true;
    }
  }
  if (passed) *passed = any_passed;
  return flagged;
}

int spike_run_end(const SpikeSeries* s, int i) {
  int e = i;
  while (e <= s->n && s->flag[e]) e++;
  return e;
}

// dv_j where it is defined (2..n-1), else 0.
static float end_slope(const SpikeSeries* s, int j) {
  if (j < 2 || j > s->n - 1) return 0.0f;
  return static_cast<float>(s->dv[j]);
}

void spike_fill_spline(SpikeSeries* s, int i, int e) {
  float x[7], y[7], y2[7];
  int k = 0;
  for (int j = i - 3; j <= i - 1; j++) {
    if (j < 1 || s->flag[j]) break;
    k++;
    x[k] = static_cast<float>(j);
    y[k] = static_cast<float>(s->v[j]);
  }
  for (int j = e; j <= e + 2; j++) {
    if (j > s->n || s->flag[j]) break;
    k++;
    x[k] = static_cast<float>(j);
    y[k] = static_cast<float>(s->v[j]);
  }
  spline(x, y, k, end_slope(s, i - 3), end_slope(s, e + 2), y2);
  for (int j = i; j <= e - 1; j++) {
    s->v[j] = splint(x, y, y2, k, static_cast<float>(j));
    s->flag[j] = false;
  }
}

void spike_fill_all(SpikeSeries* s) {
  for (int i = 1; i <= s->n; i++) {
    if (s->flag[i]) spike_fill_spline(s, i, spike_run_end(s, i));
  }
}
