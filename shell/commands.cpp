// The table of built-in commands, with the line HELP shows for each and its
// usage (HELP name, or name /?).
#include "shell/format.h"
#include "shell/interpreter.h"

namespace shell {

// Gives out a reference to one shared table, so callers may keep iterators and references into it.
// Each entry holds the member function that runs the command, then the summary, then the usage;
// the initializers depend on that order.
const std::map<std::string, Interpreter::BuiltinInfo>& Interpreter::Builtins() {
  using I = Interpreter;
  // Built on the first call and constant afterwards. Keys must be upper case, because Help looks
  // names up through Upper and SplitCommand returns them that way. The map sorts by name, so
  // entries can be added at any place. Aliases such as CD and CHDIR share a handler but have
  // entries of their own, so that each usage shows the name that was asked for.
  static const std::map<std::string, BuiltinInfo> table = {
      {"CALL", {&I::Call, "Runs a batch file from another one and comes back.", "CALL file [parameters]"}},
      {"CD", {&I::Cd, "Shows or changes the current directory.", "CD [drive:][path]"}},
      {"CHDIR", {&I::Cd, "Shows or changes the current directory.", "CHDIR [drive:][path]"}},
      {"CLS", {&I::Cls, "Clears the screen.", "CLS"}},
      {"COPY", {&I::Copy, "Copies files, joins them, or copies from a device.",
                "COPY [/A|/B] source[+source...] [destination]\r\n"
                "  COPY CON file  copies what you type, up to Ctrl-Z"}},
      {"DATE", {&I::Date, "Shows or sets the date.", "DATE [mm-dd-yy]"}},
      {"DEL", {&I::Del, "Deletes files.", "DEL [drive:][path]name"}},
      {"DIR", {&I::Dir, "Lists the files in a directory.",
               "DIR [drive:][path][name] [/W] [/P] [/S]\r\n"
               "  /W  wide list   /P  a screenful at a time   /S  subdirectories too"}},
      {"ECHO", {&I::Echo, "Shows a message, or switches command echoing.", "ECHO [ON | OFF | message]"}},
      {"ERASE", {&I::Del, "Deletes files.", "ERASE [drive:][path]name"}},
      {"EXIT", {&I::Exit, "Leaves the command interpreter.", "EXIT"}},
      {"FOR", {&I::For, "Runs a command for each file or word of a set.",
               "FOR %variable IN (set) DO command   (%%variable in a batch file)"}},
      {"GOTO", {&I::Goto, "Goes on at a label of the batch file.", "GOTO label"}},
      {"HELP", {&I::Help, "Lists the built-in commands, or shows one's usage.", "HELP [command]"}},
      {"IF", {&I::If, "Runs a command when a condition holds.",
              "IF [NOT] ERRORLEVEL number command\r\n"
              "IF [NOT] string1==string2 command\r\n"
              "IF [NOT] EXIST name command"}},
      {"MD", {&I::Md, "Makes a directory.", "MD [drive:]path"}},
      {"MEM", {&I::Mem, "Shows the memory blocks and free memory.", "MEM"}},
      {"MKDIR", {&I::Md, "Makes a directory.", "MKDIR [drive:]path"}},
      {"MORE", {&I::More, "Shows its input a screenful at a time.", "MORE [file]   command | MORE   MORE < file"}},
      {"PATH", {&I::Path, "Shows or sets the search path for programs.", "PATH [dir[;dir...]]   PATH ;"}},
      {"PAUSE", {&I::PauseCmd, "Waits for a key.", "PAUSE"}},
      {"PROMPT", {&I::PromptCmd, "Sets the prompt.",
                  "PROMPT [text]\r\n"
                  "  $P path  $G >  $L <  $B |  $Q =  $$ $  $T time  $D date\r\n"
                  "  $V version  $N drive  $H backspace  $E escape  $_ new line"}},
      {"RD", {&I::Rd, "Removes an empty directory.", "RD [drive:]path"}},
      {"REM", {&I::Rem, "A remark in a batch file.", "REM [text]"}},
      {"REN", {&I::Ren, "Renames a file.", "REN [drive:][path]name newname"}},
      {"RENAME", {&I::Ren, "Renames a file.", "RENAME [drive:][path]name newname"}},
      {"RMDIR", {&I::Rd, "Removes an empty directory.", "RMDIR [drive:]path"}},
      {"SET", {&I::Set, "Shows or changes environment variables.", "SET [name=[value]]"}},
      {"SHIFT", {&I::Shift, "Shifts the parameters of a batch file.", "SHIFT"}},
      {"TIME", {&I::Time, "Shows or sets the time.", "TIME [hh:mm[:ss[.cc]]]"}},
      {"TYPE", {&I::Type, "Shows text files.", "TYPE [drive:][path]name..."}},
      {"VER", {&I::Ver, "Shows the DOS version.", "VER"}},
  };
  return table;
}

// HELP [command]
void Interpreter::Help(const std::string& tail) {
  // Only the first word is looked at; further words are ignored.
  const std::vector<std::string> w = Words(tail);
  const auto& table = Builtins();
  if (w.empty()) {
    // Names are padded to 8 columns and followed by a blank, so summaries line up at the tenth
    // column as long as no name is longer than 8 characters.
    for (const auto& [name, info] : table) SayLine(Format("%-8s %s", name.c_str(), info.summary));
    return;
  }
  // find leaves an unknown name to the message below; the table is const, so operator[] could not
  // be used here.
  const auto it = table.find(Upper(w[0]));
  if (it == table.end()) {
    SayLine("No help for " + Upper(w[0]) + ": not a built-in command");
    return;
  }
  SayLine(it->second.summary);
  SayLine("");
  // Printed as plain text and not used as a format string, since usages such as FOR's contain %
  // signs. A usage of several lines brings its own "\r\n" between them, and SayLine is called once
  // for the whole text.
  SayLine(it->second.usage);
}

}  // namespace shell
