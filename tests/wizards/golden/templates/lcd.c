#include <main.h>

#define LCD_ENABLE_PIN PIN_B0
#define LCD_RS_PIN PIN_B1
#define LCD_RW_PIN PIN_B2
#define LCD_DATA_PORT 0x08
#define LCD_TYPE 2   // lines of the display
#define LCD_TRIS_LOCATION 0x88
#ifndef LCD_ENABLE_PIN
#define LCD_ENABLE_PIN PIN_B0
#endif
#ifndef LCD_RS_PIN
#define LCD_RS_PIN PIN_B1
#endif
#ifndef LCD_RW_PIN
#define LCD_RW_PIN PIN_B2
#endif
#ifndef LCD_DATA_PORT
#define LCD_DATA_PORT 0x08
#endif
// Identifiers ignore letter case: these names differ from the macros'.
#byte lcd_data_latch = LCD_DATA_PORT
#ifdef LCD_TRIS_LOCATION
#byte lcd_data_direction = LCD_TRIS_LOCATION
#define lcd_write_data(value) lcd_data_latch = value
#else
// Without a direction register in memory the port's own output built-in
// makes the data pins outputs.
#if LCD_DATA_PORT == 5
#define lcd_write_data(value) output_a(value)
#elif LCD_DATA_PORT == 6
#define lcd_write_data(value) output_b(value)
#elif LCD_DATA_PORT == 7
#define lcd_write_data(value) output_c(value)
#elif LCD_DATA_PORT == 8
#define lcd_write_data(value) output_d(value)
#else
#define lcd_write_data(value) lcd_data_latch = value
#endif
#endif

// Latches one byte: register select 0 for a command, 1 for a character.
void lcd_send(int1 rs, int8 value) {
   output_bit(LCD_RS_PIN, rs);
   output_low(LCD_RW_PIN);
   lcd_write_data(value);
   output_high(LCD_ENABLE_PIN);
   delay_us(1);
   output_low(LCD_ENABLE_PIN);
   delay_us(50);
}

void lcd_init(void) {
#ifdef LCD_TRIS_LOCATION
   lcd_data_direction = 0;
#endif
   output_low(LCD_ENABLE_PIN);
   delay_ms(15);
   lcd_send(0, 0x30);
   delay_ms(5);
   lcd_send(0, 0x30);
   delay_us(100);
   lcd_send(0, 0x30);
   lcd_send(0, LCD_TYPE == 2 ? 0x38 : 0x30);   // 8-bit interface, lines
   lcd_send(0, 0x0C);                            // display on, no cursor
   lcd_send(0, 0x01);                            // clear
   delay_ms(2);
   lcd_send(0, 0x06);                            // move right after each character
}

void lcd_putc(char c) {
   if (c == '\f') {
      lcd_send(0, 0x01);
      delay_ms(2);
   } else if (c == '\n') {
      lcd_send(0, 0xC0);                         // start of the second line
   } else {
      lcd_send(1, c);
   }
}
void main()
{
   lcd_init();
   lcd_putc('\f');
   lcd_putc('H');
   lcd_putc('i');

   // TODO: USER CODE!!
}
