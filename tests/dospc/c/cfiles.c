/* Files through the dev86 C library: what its stdio asks of DOS (create,
   write, seek, tell, read, append, unlink) and what the program sees. */
#include <stdio.h>
#include <string.h>

static FILE *out;

static void check(const char *what, int ok) {
  fprintf(out, "%s: %s\r\n", what, ok ? "yes" : "no");
}

int main() {
  FILE *f;
  char line[80];
  long at;
  int i, n;

  out = fopen("CFILES.OUT", "w");
  if (out == 0) return 1;

  f = fopen("NUMBERS.TXT", "w");
  check("create", f != 0);
  for (i = 1; i <= 50; ++i) fprintf(f, "%d,", i * i);
  fclose(f);

  f = fopen("NUMBERS.TXT", "r");
  check("open", f != 0);
  fseek(f, 0L, 2);
  at = ftell(f);
  fprintf(out, "size: %ld\r\n", at);
  fseek(f, 10L, 0);
  n = fread(line, 1, 12, f);
  line[n] = 0;
  fprintf(out, "at 10: [%s] %d\r\n", line, n);
  fprintf(out, "tell: %ld\r\n", ftell(f));
  fseek(f, -6L, 2);
  n = fread(line, 1, sizeof line - 1, f);
  line[n] = 0;
  fprintf(out, "last: [%s] %d\r\n", line, n);
  fclose(f);

  f = fopen("NUMBERS.TXT", "a");
  fputs("end", f);
  fclose(f);
  f = fopen("NUMBERS.TXT", "r");
  fseek(f, -5L, 2);
  n = fread(line, 1, sizeof line - 1, f);
  line[n] = 0;
  fprintf(out, "appended: [%s]\r\n", line);
  fclose(f);

  check("unlink", unlink("NUMBERS.TXT") == 0);
  check("gone", fopen("NUMBERS.TXT", "r") == 0);
  check("unlink again fails", unlink("NUMBERS.TXT") != 0);
  check("missing directory", fopen("NODIR\\X.TXT", "w") == 0);

  f = fopen("NUL", "w");
  check("open NUL", f != 0);
  if (f) {
    fputs("swallowed", f);
    fclose(f);
  }
  fclose(out);
  return 7;
}
