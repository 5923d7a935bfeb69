// Reference peer for the save-file codec: writes and reads the progress map with the
// runtime's own BinaryFormatter, so the C++ codec can be checked against real bytes.
//
//   mono NrbfPeer.exe write OUT.dat KEY=int:5 KEY=str:hello KEY=null KEY=ref:OTHER KEY=remove
//   mono NrbfPeer.exe read IN.dat
//
// Operations run in argument order on a new dictionary: int/str/null add an entry, ref:OTHER
// adds the very object stored under key OTHER (so the file holds one object twice), remove
// removes the key. "read" prints the map as one JSON object line with
// keys in ascending order; it exits 1 with a message on stderr when the file is rejected.
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

sealed class SaveMapBinder : SerializationBinder {
  static readonly Type[] Allowed = {
    typeof(Dictionary<int, object>),
    typeof(KeyValuePair<int, object>),
    EqualityComparer<int>.Default.GetType(),
  };

  public override Type BindToType(string assemblyName, string typeName) {
    foreach (Type type in Allowed) {
      if (type.FullName == typeName && type.Assembly.FullName == assemblyName) return type;
    }
    throw new SerializationException("type not allowed: " + typeName + ", " + assemblyName);
  }
}

static class NrbfPeer {
  static int Main(string[] args) {
    try {
      if (args.Length >= 2 && args[0] == "write") return Write(args);
      if (args.Length == 2 && args[0] == "read") return Read(args[1]);
    } catch (Exception e) {
      Console.Error.WriteLine(e.GetType().Name + ": " + e.Message);
      return 1;
    }
    Console.Error.WriteLine(
        "usage: NrbfPeer.exe write OUT.dat KEY=int:N|str:TEXT|null|ref:KEY|remove ...");
    Console.Error.WriteLine("       NrbfPeer.exe read IN.dat");
    return 2;
  }

  static int Write(string[] args) {
    var map = new Dictionary<int, object>();
    for (int i = 2; i < args.Length; ++i) {
      string entry = args[i];
      int eq = entry.IndexOf('=');
      if (eq < 0) throw new ArgumentException("entry without '=': " + entry);
      int key = int.Parse(entry.Substring(0, eq));
      string value = entry.Substring(eq + 1);
      if (value.StartsWith("int:")) {
        map.Add(key, int.Parse(value.Substring(4)));
      } else if (value.StartsWith("str:")) {
        map.Add(key, value.Substring(4));
      } else if (value == "null") {
        map.Add(key, null);
      } else if (value.StartsWith("ref:")) {
        map.Add(key, map[int.Parse(value.Substring(4))]);
      } else if (value == "remove") {
        if (!map.Remove(key)) throw new ArgumentException("no entry to remove: " + entry);
      } else {
        throw new ArgumentException("unknown operation: " + entry);
      }
    }
    using (var stream = new FileStream(args[1], FileMode.Create, FileAccess.Write)) {
      new BinaryFormatter().Serialize(stream, map);
    }
    return 0;
  }

  static int Read(string path) {
    object root;
    using (var stream = new FileStream(path, FileMode.Open, FileAccess.Read)) {
      var formatter = new BinaryFormatter();
      formatter.Binder = new SaveMapBinder();
      root = formatter.Deserialize(stream);
    }
    var map = root as Dictionary<int, object>;
    if (map == null) throw new SerializationException("root is not the progress map");
    var keys = new List<int>(map.Keys);
    keys.Sort();
    var line = new StringBuilder("{");
    for (int i = 0; i < keys.Count; ++i) {
      if (i > 0) line.Append(", ");
      line.Append('"').Append(keys[i]).Append("\": ");
      AppendValue(line, map[keys[i]]);
    }
    line.Append('}');
    var stdout = new StreamWriter(Console.OpenStandardOutput(), new UTF8Encoding(false));
    stdout.WriteLine(line.ToString());
    stdout.Flush();
    return 0;
  }

  static void AppendValue(StringBuilder line, object value) {
    if (value == null) {
      line.Append("null");
    } else if (value is int) {
      line.Append((int)value);
    } else if (value is string) {
      AppendString(line, (string)value);
    } else {
      throw new SerializationException("value of type " + value.GetType().FullName);
    }
  }

  // JSON string with the escapes JSON requires; everything else stays as UTF-8 text.
  static void AppendString(StringBuilder line, string text) {
    line.Append('"');
    foreach (char c in text) {
      if (c == '"') line.Append("\\\"");
      else if (c == '\\') line.Append("\\\\");
      else if (c < 0x20) line.AppendFormat("\\u{0:x4}", (int)c);
      else line.Append(c);
    }
    line.Append('"');
  }
}
