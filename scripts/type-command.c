/* type-command TEXT: types TEXT and Enter into the command line of the
 * editor on $DISPLAY, as a user would: a click into the command line (the
 * first child of the status line, the second band from the bottom of the
 * frame's client), then the keys through XTest. Waits up to a minute for
 * the editor's frame. scripts/fresh-check.sh builds and runs it.
 *
 *   cc -o type-command scripts/type-command.c -lX11 -lXtst */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int ignore(Display *d, XErrorEvent *e) {
  (void)d, (void)e;
  return 0;
}

static Window find_class(Display *d, Window w, const char *cls) {
  XClassHint h;
  if (XGetClassHint(d, w, &h)) {
    int match = h.res_class && strcmp(h.res_class, cls) == 0;
    if (h.res_name) XFree(h.res_name);
    if (h.res_class) XFree(h.res_class);
    if (match) return w;
  }
  Window root, parent, *kids = NULL, found = 0;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) found = find_class(d, kids[i], cls);
  if (kids) XFree(kids);
  return found;
}

/* The largest child (the client beside the menu bar), `levels` down. */
static Window descend(Display *d, Window w, int levels) {
  for (int l = 0; l < levels && w; ++l) {
    Window root, parent, *kids = NULL, best = 0;
    unsigned n = 0;
    long best_area = -1;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(d, kids[i], &a)) continue;
      if ((long)a.width * a.height >= best_area) best_area = (long)a.width * a.height, best = kids[i];
    }
    if (kids) XFree(kids);
    w = best;
  }
  return w;
}

/* The command line's field: the first child of the second viewable band
 * from the bottom of the client. */
static Window command_field(Display *d, Window frame) {
  Window client = descend(d, frame, 2), root, parent, *kids = NULL, bands[2] = {0, 0}, field = 0;
  int ys[2] = {-1, -1};
  unsigned n = 0;
  if (!client || !XQueryTree(d, client, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
    if (a.y > ys[0]) {
      ys[1] = ys[0], bands[1] = bands[0];
      ys[0] = a.y, bands[0] = kids[i];
    } else if (a.y > ys[1]) {
      ys[1] = a.y, bands[1] = kids[i];
    }
  }
  if (kids) XFree(kids);
  kids = NULL;
  if (bands[1] && XQueryTree(d, bands[1], &root, &parent, &kids, &n) && n > 0) field = kids[0];
  if (kids) XFree(kids);
  return field;
}

static void key(Display *d, KeySym sym) {
  KeyCode code = XKeysymToKeycode(d, sym);
  if (!code) {
    fprintf(stderr, "type-command: no key for %s\n", XKeysymToString(sym));
    exit(1);
  }
  XTestFakeKeyEvent(d, code, True, 0);
  XTestFakeKeyEvent(d, code, False, 0);
  XSync(d, False);
  usleep(20000);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: type-command TEXT\n", stderr);
    return 2;
  }
  Display *d = XOpenDisplay(NULL);
  if (!d) {
    fputs("type-command: no display\n", stderr);
    return 1;
  }
  XSetErrorHandler(ignore);
  Window frame = 0, field = 0;
  for (int i = 0; i < 600 && !field; ++i) {
    frame = find_class(d, DefaultRootWindow(d), "Halvorn");
    if (frame) field = command_field(d, frame);
    if (!field) usleep(100000);
  }
  if (!field) {
    fputs("type-command: no editor frame with a command line\n", stderr);
    return 1;
  }
  /* The editor rewrites the keyboard map as it starts: read it as it is now. */
  sleep(1);
  Window child;
  int x, y;
  XTranslateCoordinates(d, field, DefaultRootWindow(d), 40, 8, &x, &y, &child);
  XSetInputFocus(d, frame, RevertToParent, CurrentTime);
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
  sleep(1);
  for (const char *p = argv[1]; *p; ++p) {
    char name[2] = {*p, 0};
    key(d, *p == ' ' ? XK_space : *p == '-' ? XK_minus : *p == '.' ? XK_period : *p == '/' ? XK_slash : XStringToKeysym(name));
  }
  key(d, XK_Return);
  XCloseDisplay(d);
  return 0;
}
