// Teskwiz: the 8-bit project wizard. One modal dialog is the whole run.
#include "wizard_main.h"

int main(int argc, char** argv) { return wiz::WizardMain<wiz::Teskwizard>(argc, argv, "Teskwiz"); }
