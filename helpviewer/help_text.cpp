// The shell's help, as the viewer shows it when started without a file.
#include "helpviewer/viewer.hpp"

std::string_view ShellHelpText() {
  static constexpr char kText[] =
      R"(ZELMMENU keeps a menu of the programs you run. Each menu item is one
small file (*.ZLM) in the home directory: a title, the program's name,
extension and directory, a command tail, an optional password and a
switch that waits for a key after the program ends. Pick an item and it
runs; afterwards the same list comes back.

KEYS OF EVERY SCREEN

 Item and link lists
   Arrows, PgUp, PgDn, Home, End   move the bar
   Enter, left mouse button        run the item under the bar
   a letter                        the next item that starts with it
                                   (links: type the start of a name)
   Alt E / Alt D / Alt S           edit / delete / make a new item
   Esc, right mouse button         the main menu

 Main menu
   Arrows (they wrap), Home, End   move; Left and Right change menus
   Enter or the highlighted letter pick
   Esc                             close the drop-down; on the bar: quit

 Entry screens (item, link and configuration editors)
   Enter, Tab, Down                next field
   Shift+Tab, Up                   previous field
   Left, Right, Home, End          move in the field
   Backspace, Del, Ins             edit; the first key replaces the field
   Ctrl+Y                          empty the field
   F2, Alt S, Ctrl+Enter,          finish and save
   Ctrl K D, Ctrl K Q
   Esc                             abandon

 Boxes
   any key (an OK box), or one of the keys that the prompt names

 Screen blanker
   any key or mouse button returns

 This viewer (h shows all its keys)
   Arrows, j, k, Enter             a line
   PgUp, PgDn, b, Space, f         a window
   Home, End, g, G, <, >           the top, the end; a number then g:
                                   that line; a number then %: that far
   / or F7, ?                      find a text forward, backward
   n or F3, N                      find it again, the other way
   q, Esc, right mouse button      leave

THE MAIN MENU'S FUNCTIONS

 Zelmmenu Main Menu
   Run    [Menu Item]      the list of menu items
   Setup  [New Menu]       make a new menu item
   Edit   [Menu Item]      change a menu item
   Delete [Menu Item]      delete a menu item (after a question)
   Blank  [The Screen]     the screen blanker with a clock
   Help   [Load ZAVIVOZ]   this help
   Quit   [Return to DOS]  leave the shell

 Special Functions
   Run    [a LINKED File]  open a document with the program linked to it
   Setup  [a LINK]         link a document to a program
   Edit   [a LINKED Item]  change a link
   Delete [a LINKED Item]  delete a link
   Window [For DOS Command] host commands, one line at a time
   Filer  [File Manager]   start the file manager DIRVIEW.EXE
   Change [Configuration]  colours, margins, columns and frame of the list
   Help, Quit              as above

FILES

 In the home directory:
   *.ZLM           one menu item each
   ZELMMENU.CFG    the configuration (colours, margins, columns, frame)
   ZELMLINK.DBF    the linked items (another name with /L=)
   $$$MENU.ZL$     the swap file while a program runs (hidden)

 The home directory is ~/.local/share/zelmmenu ($XDG_DATA_HOME/zelmmenu
 when that is set), made on the first start with a few example items.
 A program whose own directory holds ZELMMENU.CFG or a *.ZLM file keeps
 its menus there instead (a portable menu); /P= chooses any directory.

OPTIONS

 zelm [/P=dir] [/L=file] [/D=dir | /D] [/X] [/E] [/N] [/2]
   /P=dir    the home directory
   /L=file   the link file
   /D=dir    swap to a hidden file in dir
   /D        swap to a hidden file in the home directory
   /X        swap to extended memory (XMS)
   /E        try expanded memory (EMS) first
   /N        never swap: run programs through the command processor
   /2        open on the list of linked items
 Letters in either case; a later option wins; others are ignored.

MACHINE SETTINGS (environment)

   ZELM_DRIVE_<letter>=<dir>  a further drive (C: is /)
   ZELM_ADAPTER=<name>        the display adapter (VGA, MONO HERCULES...)
   ZELM_DOS_EMULATOR          what runs DOS programs: builtin, the
                              shell's own PC (zelmdos), batch files
                              too, DOSBox for graphics; dosbox or a
                              path: that emulator for all; empty: none
   ZELM_DOS_CONFIG=<file>     the user's own emulator configuration,
                              read before the shell's
   ZELM_HEAP_KB               the shell's heap (512)
   ZELM_EMS_KB, ZELM_XMS_KB   emulated EMS and XMS (4096, 16384; 0 = none)
   NO_COLOR                   the monochrome colours
   ESCDELAY                   milliseconds a lone Esc waits (40)
   PATH, COMSPEC              where programs are found; the command
                              processor (/bin/sh)
   TMPDIR                     where the viewer keeps a pipe's text

THE DOS WINDOW

 Window [For DOS Command] asks for one line at a time and hands it to
 the command processor (COMSPEC, /bin/sh): it is a host command line.
 A word that is a DOS path (C:\TMP\A.TXT, D:REPORT) is first turned
 into its host path; everything else reaches the host shell as typed.
 So DOS's own commands (DIR, TYPE, COPY, DEL, CLS, VER) are not there:
 use ls, cat, cp, rm and clear. As a redirection's target NUL is the
 null device and CON the terminal (echo hi >NUL). A DOS program or
 batch file anywhere in the line runs on the shell's PC, with the host
 shell's <, >, >>, |, ; and && around it: D:\TAIL.COM -2 D:\IN.TXT >
 D:\OUT.TXT writes OUT.TXT, and the program gets its words as typed.
 An empty line or Esc closes the window.

ENDING A PROGRAM

 A host program: Ctrl+C and Ctrl+\ reach it and the programs it
 started, never the shell; Ctrl+Z stops it with the shell as one job
 of your login shell, and fg goes on.
 A DOS program on the shell's PC: Ctrl+C reaches it as DOS delivers
 it (a key, then a break at its next console call, which ends it unless
 it handles the break); Ctrl+\ ends it at once, whatever it does;
 Ctrl+Z stops it as a job, and the screen comes back with fg.
 A DOS program in DOSBox ends with DOSBox, by DOSBox's own keys.

THE DOS VIEW OF THIS MACHINE

 Drive C: is /, so /home/ann/menus is C:\HOME\ANN\MENUS. A program
 NAME.EXE that does not exist is the executable NAME in the same
 directory: a menu item for /usr/bin/vim is program VIM, extension EXE,
 directory C:\USR\BIN.

EXIT STATUS

 1 after Quit; 0 when the start directory cannot be made current again;
 2 when the terminal or a machine setting cannot be used.
)";
  return {kText, sizeof kText - 1};
}

std::string_view ViewerKeysText() {
  static constexpr char kText[] =
      R"(KEYS OF THE VIEWER

 Moving
   Down, j, e, Enter, Ctrl+N, Ctrl+E   one line down (a number first:
                                       that many)
   Up, k, y, Ctrl+P, Ctrl+Y            one line up
   PgDn, Space, f, z, Ctrl+F, Ctrl+V   one window down
   PgUp, b, w, Ctrl+B, Alt+V           one window up
   d, Ctrl+D                           half a window down
   u, Ctrl+U                           half a window up
   Home, g, <                          the top
   End, G, >                           the end
   a number, then g or G               that line
   a number, then %                    that far into the text (50% the
                                       middle)
   the mouse wheel                     three lines

 Finding (any character as typed; letters in either case, accented,
 Greek and Cyrillic ones too; a text that a long line's wrap splits
 is found)
   / or F7                find a text forward
   ?                      find a text backward
   Enter alone            (at the Find prompt) the last text again
   n or F3                find it again, the same way
   N                      find it again, the other way
 The match found goes to the top of the window (rows past the end of
 the text show ~) and is marked apart from the other matches on the
 screen. A search goes through the whole text and on from the other
 end, and then says "Search wrapped"; any key stops a long one.

 The rest
   =, Ctrl+G              where the window is in the text
   r, Ctrl+L              draw the screen anew
   Ctrl+Z                 stop the viewer; fg brings it back
   q, Q, Esc              leave (here: back to the text)
   right mouse button     the same
   h, F1                  these keys

 The text
   A file that is UTF-8 throughout is read as UTF-8, any other
   byte by byte as code page 437. A file is read as it is shown;
   End, a number and a search count its lines, and show how far
   they have got on the last line; any key stops them.
   Standard input is read when it is not the terminal (cmd | zavivoz,
   or zavivoz -); the keys then come from the terminal. zavivoz -N
   numbers the lines; as man's pager (MANPAGER=zavivoz) a page's bold
   and underlined words are shown so. With its output not a terminal
   (zavivoz FILE > copy), the text is copied there as it is.
)";
  return {kText, sizeof kText - 1};
}
