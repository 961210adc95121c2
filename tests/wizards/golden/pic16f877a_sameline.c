#include "@BASE@.h"


void main() {


   // TODO: USER CODE!!

}
