// Writes a level-0 archive with the peer LHA library, so tests can check
// that our reader takes archives we did not write.
// usage: java -cp jlha.jar JlhaPack.java OUT METHOD FILE...
import java.io.*;
import java.nio.file.*;
import java.util.Date;
import jp.gr.java_conf.dangan.util.lha.LhaHeader;
import jp.gr.java_conf.dangan.util.lha.LhaOutputStream;

public class JlhaPack {
  public static void main(String[] args) throws Exception {
    try (LhaOutputStream out = new LhaOutputStream(new FileOutputStream(args[0]))) {
      for (int i = 2; i < args.length; i++) {
        Path p = Paths.get(args[i]);
        LhaHeader h = new LhaHeader(p.getFileName().toString(), new Date(946684800000L));
        h.setHeaderLevel(0);
        h.setCompressMethod(args[1]);
        out.putNextEntry(h);
        out.write(Files.readAllBytes(p));
        out.closeEntry();
      }
    }
  }
}
