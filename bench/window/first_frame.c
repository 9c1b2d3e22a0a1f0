/* Time from launch to a program's first window and to the first frame with content in it, polled every
 * few milliseconds straight from the X server (a shell loop of xwd and convert polls about every
 * 110 ms, which rounds a start up by as much).
 *
 * usage: first_frame [--cold] [--runs N] NAME -- command [args...]
 *   NAME: a substring of the window's title or WM_CLASS. --cold drops the page cache before each run
 *   (needs root). Prints per run: ms to the window mapped, ms to its first frame that is not one
 *   colour (-1: not within 15 s); then the medians. The program's output goes to /dev/null, its
 *   stderr too unless FIRST_FRAME_STDERR is set.
 * Build: cc -O2 first_frame.c -o first_frame -lX11 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int ignore_errors(Display *d, XErrorEvent *e) { (void)d; (void)e; return 0; }

static int matches(Display *d, Window w, const char *name) {
    char *title = NULL;
    int hit = 0;
    if (XFetchName(d, w, &title) && title) { hit = strstr(title, name) != NULL; XFree(title); }
    XClassHint hint;
    if (!hit && XGetClassHint(d, w, &hint)) {
        hit = (hint.res_name && strstr(hint.res_name, name)) || (hint.res_class && strstr(hint.res_class, name));
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    return hit;
}

/* A mapped top-level window (or one a level below, for a window manager's frame) with that name. */
static Window find_window(Display *d, const char *name) {
    Window root = DefaultRootWindow(d), parent, *kids = NULL, found = 0;
    unsigned n = 0;
    if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return 0;
    for (unsigned i = n; i-- > 0 && !found;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
        if (matches(d, kids[i], name)) found = kids[i];
    }
    if (kids) XFree(kids);
    return found;
}

static int has_content(Display *d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.width < 2 || a.height < 2) return 0;
    XImage *img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return 0;
    const unsigned long first = XGetPixel(img, 0, 0);
    int differs = 0;
    for (int y = 0; y < a.height && !differs; y += 2)
        for (int x = 0; x < a.width; x += 2)
            if (XGetPixel(img, x, y) != first) { differs = 1; break; }
    XDestroyImage(img);
    return differs;
}

static int by_value(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char **argv) {
    int cold = 0, runs = 5, i = 1;
    for (; i < argc; ++i) {
        if (!strcmp(argv[i], "--cold")) cold = 1;
        else if (!strcmp(argv[i], "--runs") && i + 1 < argc) runs = atoi(argv[++i]);
        else break;
    }
    if (i + 2 >= argc || strcmp(argv[i + 1], "--") || runs < 1 || runs > 100) {
        fprintf(stderr, "usage: first_frame [--cold] [--runs N] NAME -- command [args...]\n");
        return 2;
    }
    const char *name = argv[i];
    char **command = argv + i + 2;
    Display *d = XOpenDisplay(NULL);
    if (!d) { fprintf(stderr, "first_frame: no X display (set DISPLAY)\n"); return 1; }
    XSetErrorHandler(ignore_errors); /* windows come and go while the tree is walked */
    double *mapped = calloc(runs, sizeof *mapped), *content = calloc(runs, sizeof *content);
    printf("run mapped_ms content_ms\n");
    for (int r = 0; r < runs; ++r) {
        if (cold) {
            sync();
            FILE *f = fopen("/proc/sys/vm/drop_caches", "w");
            if (!f) {
                fprintf(stderr, "first_frame: --cold needs root\n");
                free(mapped);
                free(content);
                XCloseDisplay(d);
                return 1;
            }
            fputs("3\n", f);
            fclose(f);
            usleep(500000);
        }
        fflush(stdout);
        const double t0 = now_ms();
        const pid_t pid = fork();
        if (pid == 0) {
            if (!freopen("/dev/null", "w", stdout)) _exit(126);
            if (!getenv("FIRST_FRAME_STDERR") && !freopen("/dev/null", "w", stderr)) _exit(126);
            execvp(command[0], command);
            _exit(127);
        }
        Window w = 0;
        mapped[r] = content[r] = -1;
        while (now_ms() - t0 < 15000) {
            if (!w && (w = find_window(d, name))) mapped[r] = now_ms() - t0;
            if (w && has_content(d, w)) { content[r] = now_ms() - t0; break; }
            if (waitpid(pid, NULL, WNOHANG) == pid) break;
            usleep(1000);
        }
        kill(pid, SIGTERM);
        waitpid(pid, NULL, 0);
        printf("%d %.1f %.1f\n", r + 1, mapped[r], content[r]);
        fflush(stdout);
        usleep(300000);
    }
    qsort(mapped, runs, sizeof *mapped, by_value);
    qsort(content, runs, sizeof *content, by_value);
    printf("median %.1f %.1f\n", mapped[runs / 2], content[runs / 2]);
    free(mapped);
    free(content);
    XCloseDisplay(d);
    return 0;
}
