// Column lines and rows of the turbulence result tables.
#include "turbulence_tables.hpp"

#include "adv_stats.hpp"
#include "result_table.hpp"

// The first four columns come from the common row writer, the other 16 from axes_values. Order and
// count must change together in both places, since nothing checks one against the other.
const char* const kAxesColumns =
    "lamella\tpoint\ty\tz_cm\tu_cm/s\tsigma_u_cm/s\tsigma_v_cm/s\tsigma_w_cm/s\tk_cm2/s2\t"
    "rho_su2_N/m2\trho_sv2_N/m2\trho_sw2_N/m2\ttau_uw_N/m2\ttau_uv_N/m2\t"
    "skew_u\tflat_u\tskew_w\tflat_w\tse_u_cm/s\tse_tau_uw_N/m2";
// The six columns after z_cm follow the order in which run_spectra fills value[0] to value[5].
const char* const kEpsColumns =
    "lamella\tpoint\ty\tz_cm\teps_m2/s3\tf_low_Hz\tf_high_Hz\tslope\tR2\tu_cm/s";
const char* const kLogLawColumns =
    "lamella\tposition_m\tdepth_cm\tustar_cm/s\tz0_cm\tR2\tpoints_used\tall_points\t"
    "tau_loglaw_N/m2\ttau_reynolds_N/m2\ttau_tke_N/m2";
const char* const kDischargeColumns = "Q_m3/s\twetted_area_m2\tmean_velocity_m/s\tleft_edge_m\tright_edge_m\tlamellae";
const char* const kPanelColumns =
    "lamella\tposition_m\tstation_m\tdepth_m\tpanel_from_m\tpanel_to_m\tflow_area_m2\tubar_x_cm/s\t"
    "log_bed\tq_m3/s";
const char* const kPsdColumns = "f_Hz\tSxx_(cm/s)^2/Hz\tSyy_(cm/s)^2/Hz\tSzz_(cm/s)^2/Hz";

// Velocities and k stay in cm units; only the stresses are converted.
void axes_values(const FlowAxesStats* s, double out[AXES_VALUES]) {
  const double stress = WATER_DENSITY * CM2_TO_M2;  // ρ in N/m² per cm²/s²
  out[0] = s->u;
  out[1] = s->sigma[0];
  out[2] = s->sigma[1];
  out[3] = s->sigma[2];
  out[4] = s->k;
  // Normal stresses are density times variance: at 1000 kg/m³ the factor is 0.1, so a sigma of 5
  // cm/s gives 2.5 N/m².
  out[5] = stress * s->sigma[0] * s->sigma[0];
  out[6] = stress * s->sigma[1] * s->sigma[1];
  out[7] = stress * s->sigma[2] * s->sigma[2];
  out[8] = reynolds_stress(s->cov_uw);
  out[9] = reynolds_stress(s->cov_uv);
  out[10] = s->skew_u;
  out[11] = s->flat_u;
  out[12] = s->skew_w;
  out[13] = s->flat_w;
  out[14] = s->se_u;
  // The standard error of a covariance scales linearly like the covariance itself, so the same
  // factor turns it into N/m².
  out[15] = stress * s->se_cov_uw;
}

// The returned count tells the row writer how many entries are valid; the integer point counts
// widen to double without loss.
int loglaw_values(const Vertical* v, double* out) {
  out[0] = v->depth;
  out[1] = v->fit.ustar;
  out[2] = v->fit.z0;
  out[3] = v->fit.r2;
  out[4] = v->fit.used;
  out[5] = v->fit.all_points;
  out[6] = v->tau_loglaw;
  out[7] = v->tau_reynolds;
  out[8] = v->tau_tke;
  return 9;
}

int panel_values(const Vertical* v, double* out) {
  out[0] = v->station;
  // Depth is held in cm but this table lists metres, so 85 becomes 0.85; the log-law table prints
  // the same field in cm.
  out[1] = v->depth / 100.0;
  out[2] = v->panel_from;
  out[3] = v->panel_to;
  out[4] = v->panel_area;
  out[5] = v->ubar_x;
  out[6] = v->log_bed;
  out[7] = v->q;
  return 8;
}

// Describes the whole section, so the row carries no lamella name or position and does not go
// through write_lamella_row.
int discharge_values(const SectionVerticals* sv, double* out) {
  out[0] = sv->discharge;
  out[1] = sv->wetted_area;
  out[2] = sv->mean_velocity;
  out[3] = sv->wet.left;
  out[4] = sv->wet.right;
  out[5] = sv->n;
  return 6;
}

// Each value is preceded by `sep`, so the line has no trailing separator and n = 0 still gives a
// complete line. The position is rounded to two decimals, that is to the centimetre.
void write_lamella_row(FILE* f, const Vertical* v, const double* values, int n, char sep) {
  char name[16];
  lamella_name(&v->id, name, sizeof name);
  fprintf(f, "%s%c%.2f", name, sep, v->position);
  for (int i = 0; i < n; ++i) {
    fputc(sep, f);
    write_value(f, values[i]);
  }
  fputc('\n', f);
}
