// The file work of the review despiker without the window: plot files kept or deleted, and the
// cleaned probe file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "spiko2_files.hpp"
#include "spiko_fixture.hpp"

namespace {

std::string temp_dir(const char* base = nullptr) {
  return testsupport::make_temp_dir("spiko2_files_", base);
}

void make_plot_files(const std::string& dir, const std::string& tag) {
  for (const char* name : spiko2_plot_names) write_file(dir + "/" + name, tag + name);
}

TEST(Spiko2Files, PlotFilesAreDeletedMovedOrLeft) {
  std::string dir = temp_dir();
  ASSERT_FALSE(dir.empty());
  std::string target = dir + "/keep";
  mkdir(target.c_str(), 0755);

  make_plot_files(dir, "1:");
  EXPECT_EQ(spiko2_dispose_plots(dir, 1, ""), 0);  // no target yet: the files stay
  EXPECT_EQ(list_dir(dir).size(), 9u);

  EXPECT_EQ(spiko2_dispose_plots(dir, 1, target), 0);
  for (int k = 0; k < SPIKO2_PLOT_FILES; k++)
    EXPECT_EQ(file_text(target + "/" + spiko2_kept_names[k]), std::string("1:") + spiko2_plot_names[k]);
  EXPECT_EQ(list_dir(dir), std::vector<std::string>{"keep"});

  // A second pass replaces the kept copies; a missing file is passed over without a message.
  make_plot_files(dir, "2:");
  unlink((dir + "/SPIKO_2.plt").c_str());
  EXPECT_EQ(spiko2_dispose_plots(dir, 1, target), 0);
  EXPECT_EQ(file_text(target + "/ut.plt"), "2:ut_datei.plt");
  EXPECT_EQ(file_text(target + "/spiko2.plt"), "1:SPIKO_2.plt");

  make_plot_files(dir, "3:");
  EXPECT_EQ(spiko2_dispose_plots(dir, 0, target), 0);
  EXPECT_EQ(list_dir(dir), std::vector<std::string>{"keep"});
  EXPECT_EQ(file_text(target + "/ut.plt"), "2:ut_datei.plt");

  // A target folder that does not exist: every existing file is reported and stays.
  make_plot_files(dir, "4:");
  testing::internal::CaptureStderr();
  EXPECT_EQ(spiko2_dispose_plots(dir, 1, dir + "/none"), SPIKO2_PLOT_FILES);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(dir + "/u_du.plt -> " + dir + "/none/udu.plt"), std::string::npos) << err;
  EXPECT_EQ(list_dir(dir).size(), 9u);
  remove_tree(dir);
}

TEST(Spiko2Files, PlotFilesMoveAcrossFileSystems) {
  std::string dir = temp_dir();
  std::string other = temp_dir("/dev/shm");
  struct stat a, b;
  if (other.empty() || stat(dir.c_str(), &a) != 0 || stat(other.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
    remove_tree(dir);
    remove_tree(other);
    GTEST_SKIP() << "no second file system";
  }
  make_plot_files(dir, "x:");
  EXPECT_EQ(spiko2_dispose_plots(dir, 1, other), 0);
  EXPECT_TRUE(list_dir(dir).empty());
  EXPECT_EQ(file_text(other + "/spiko4.plt"), "x:SPIKO_4.plt");
  EXPECT_EQ(list_dir(other).size(), 8u);
  remove_tree(dir);
  remove_tree(other);
}

TEST(Spiko2Files, OutputKeepsTheRawProbeOnce) {
  std::string dir = temp_dir();
  std::string probe = dir + "/3_Probe_1_(A820).vel";
  write_file(probe, "raw\n");
  auto s = std::make_unique<SpikeSeries>();
  spike_clear(s.get());
  s->n = 10;
  for (int i = 1; i <= 10; i++) {
    s->vx[i] = i;
    s->vz[i] = -i;
    s->v[i] = 100 + i;
    s->corx[i] = 80;
    s->cory[i] = 81;
    s->corz[i] = 82.5;
  }
  s->count = 1;  // 1 of 10: exactly 10 %
  ASSERT_EQ(spiko2_write_output(probe, probe, s.get(), 3), 0);
  std::string out = file_text(probe);
  EXPECT_EQ(out.substr(0, out.find('\n', out.find('\n') + 1) + 1),
            "Mehr als 10 % Fehler\n1.000000\t0.000000\t101.000000\t80.000000\t81.000000\t82.500000\n");
  EXPECT_EQ(file_text(probe + ".orig"), "raw\n");
  s->count = 0;
  ASSERT_EQ(spiko2_write_output(probe, probe, s.get(), 3), 0);
  EXPECT_EQ(file_text(probe).substr(0, 1), "\n");
  EXPECT_EQ(file_text(probe + ".orig"), "raw\n");  // kept from the first rewrite
  EXPECT_EQ(spiko2_write_output(dir + "/none/out.vel", probe, s.get(), 3), -1);

  // The probe file under another spelling of its path is still the raw record to keep.
  unlink((probe + ".orig").c_str());
  write_file(probe, "raw again\n");
  ASSERT_EQ(spiko2_write_output(dir + "/./3_Probe_1_(A820).vel", probe, s.get(), 3), 0);
  EXPECT_EQ(file_text(probe + ".orig"), "raw again\n");
  remove_tree(dir);
}

}  // namespace
