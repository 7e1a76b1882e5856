// Handlers of the front-end windows. They read the widgets, call the routines of basedata.hpp,
// launch.hpp, child_run.hpp, despike_all.hpp and target_folders.hpp and show what went wrong in
// a message dialog.
//
// The build defines FRONTEND_DESPIKER and FRONTEND_HEIGHTS, the names of the despiker and the
// heights program of the chain ("spiko"/"hoehe" or "spiko2"/"hoehe2").
#pragma once

#include <gtk/gtk.h>

#include "basedata.hpp"
#include "settings.hpp"

// The three windows, created at program start and living for the whole run.
extern GtkWidget* window_Basis;
extern GtkWidget* window_Daten;
extern GtkWidget* window_Analyse;

// Settings and front-end state of the run.
extern CampaignSettings frontend_settings;
extern FrontendState frontend_state;

void on_button_Eingabe_Basis_clicked(GtkButton* button, gpointer user_data);
void on_button_Basis_clicked(GtkButton* button, gpointer user_data);
void on_button_Daten_clicked(GtkButton* button, gpointer user_data);
void on_button_Analyse_clicked(GtkButton* button, gpointer user_data);
void on_button_Ende_clicked(GtkButton* button, gpointer user_data);
gboolean on_window_delete_event(GtkWidget* widget, GdkEvent* event, gpointer user_data);

void on_button_StartSPIKO_clicked(GtkButton* button, gpointer user_data);
void on_button_Hoehen_clicked(GtkButton* button, gpointer user_data);
void on_button_Nivello_clicked(GtkButton* button, gpointer user_data);
void on_button_AlleDespiken_clicked(GtkButton* button, gpointer user_data);
void on_button_Abbrechen_clicked(GtkButton* button, gpointer user_data);
gboolean on_window_Fortschritt_delete_event(GtkWidget* widget, GdkEvent* event, gpointer user_data);

void on_button_Mittelwerte_clicked(GtkButton* button, gpointer user_data);
void on_button_Standardabweichung_clicked(GtkButton* button, gpointer user_data);
void on_button_Zeitmassstab_clicked(GtkButton* button, gpointer user_data);
void on_button_Laengenmassstab_clicked(GtkButton* button, gpointer user_data);
void on_button_Schubspannung_clicked(GtkButton* button, gpointer user_data);
void on_button_Schubspannungortho_clicked(GtkButton* button, gpointer user_data);
void on_button_Surfergeometrie_clicked(GtkButton* button, gpointer user_data);
void on_button_Bericht_clicked(GtkButton* button, gpointer user_data);
