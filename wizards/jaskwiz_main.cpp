// Jaskwiz: the PIC24/dsPIC project wizard. One modal dialog is the whole run.
#include "jaskwiz_core.h"
#include "wizard_main.h"

int main(int argc, char** argv) { return wiz::WizardMain<wiz::Jaskwizard>(argc, argv, "Jaskwiz"); }
