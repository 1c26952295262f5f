/* The byte sieve on 8190 flags, repeated N times (N from the command line,
   10 when there is none); prints the count of primes of the last round. */
#include <stdio.h>
#include <stdlib.h>

#define SIZE 8190

char flags[SIZE + 1];

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 10;
    int round, i, k, prime, count = 0;

    for (round = 0; round < rounds; round++) {
        count = 0;
        for (i = 0; i <= SIZE; i++)
            flags[i] = 1;
        for (i = 0; i <= SIZE; i++) {
            if (flags[i]) {
                prime = i + i + 3;
                for (k = i + prime; k <= SIZE; k += prime)
                    flags[k] = 0;
                count++;
            }
        }
    }
    printf("%d iterations, %d primes\n", rounds, count);
    return 0;
}
