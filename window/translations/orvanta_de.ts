<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>orvanta::document::CommandLine</name>
    <message>
        <source>Shows this help and ends.</source>
        <translation>Zeigt diese Hilfe und endet.</translation>
    </message>
    <message>
        <source>Shows the version and ends.</source>
        <translation>Zeigt die Version und endet.</translation>
    </message>
    <message>
        <source>only one design can be opened at a time</source>
        <translation>es lässt sich nur ein Entwurf auf einmal öffnen</translation>
    </message>
    <message>
        <source>%1: no such file</source>
        <translation>%1: keine solche Datei</translation>
    </message>
    <message>
        <source>%1: not a file</source>
        <translation>%1: keine Datei</translation>
    </message>
    <message>
        <source>Writes the design&apos;s sequence as the ILDA file OUT.ild, &quot;-&quot; for standard output.</source>
        <translation>Schreibt die Bildfolge des Entwurfs als ILDA-Datei OUT.ild, „-“ für die Standardausgabe.</translation>
    </message>
    <message>
        <source>Writes the sequence of each design NAME.orvanta as DIR/NAME.ild.</source>
        <translation>Schreibt die Bildfolge jedes Entwurfs NAME.orvanta als DIR/NAME.ild.</translation>
    </message>
    <message>
        <source>The ILDA format: 0 (3D, indexed colour; the default) or 5 (2D, true colour).</source>
        <translation>Das ILDA-Format: 0 (3D, indizierte Farben; die Vorgabe) oder 5 (2D, Echtfarben).</translation>
    </message>
    <message>
        <source>The frame count in place of the design&apos;s: 10 to 90 in tens, 100 to 32000 in hundreds.</source>
        <translation>Die Bildanzahl anstelle der des Entwurfs: 10 bis 90 in Zehnern, 100 bis 32000 in Hundertern.</translation>
    </message>
    <message>
        <source>Computes the frames on N threads (default: every processor).</source>
        <translation>Berechnet die Bilder auf N Threads (Vorgabe: jeder Prozessor).</translation>
    </message>
    <message>
        <source>Shows no progress on the terminal.</source>
        <translation>Zeigt keinen Fortschritt im Terminal.</translation>
    </message>
    <message>
        <source>Writes the preview of the design as the PNG picture OUT.png, &quot;-&quot; for standard output.</source>
        <translation>Schreibt die Vorschau des Entwurfs als PNG-Bild OUT.png, „-“ für die Standardausgabe.</translation>
    </message>
    <message>
        <source>With --preview-png: frame K of the sequence (default: the frame the window shows when it opens the design).</source>
        <translation>Mit --preview-png: Bild K der Folge (Vorgabe: das Bild, das das Fenster beim Öffnen des Entwurfs zeigt).</translation>
    </message>
    <message>
        <source>A design to open in the window, or the designs to write.</source>
        <translation>Ein Entwurf, der im Fenster geöffnet wird, oder die Entwürfe, die geschrieben werden.</translation>
    </message>
    <message>
        <source>--laser goes only with the window</source>
        <translation>--laser geht nur mit dem Fenster</translation>
    </message>
    <message>
        <source>%1 goes only with --export, --output-dir or --preview-png</source>
        <translation>%1 geht nur mit --export, --output-dir oder --preview-png</translation>
    </message>
    <message>
        <source>no design given</source>
        <translation>kein Entwurf angegeben</translation>
    </message>
    <message>
        <source>%1 writes one design; several go with --output-dir</source>
        <translation>%1 schreibt einen Entwurf; mehrere gehen mit --output-dir</translation>
    </message>
    <message>
        <source>%1 goes only with --export or --output-dir</source>
        <translation>%1 geht nur mit --export oder --output-dir</translation>
    </message>
    <message>
        <source>--frame goes only with --preview-png</source>
        <translation>--frame geht nur mit --preview-png</translation>
    </message>
    <message>
        <source>two designs would be written to %1</source>
        <translation>zwei Entwürfe würden nach %1 geschrieben</translation>
    </message>
    <message>
        <source>the file to write has no name</source>
        <translation>die zu schreibende Datei hat keinen Namen</translation>
    </message>
    <message>
        <source>--format %1: the format is 0 or 5</source>
        <translation>--format %1: das Format ist 0 oder 5</translation>
    </message>
    <message>
        <source>--frames %1: the frame count is %2 to 90 in tens or 100 to %3 in hundreds</source>
        <translation>--frames %1: die Bildanzahl ist %2 bis 90 in Zehnern oder 100 bis %3 in Hundertern</translation>
    </message>
    <message>
        <source>--frame %1: the frame is a whole number from 1 on</source>
        <translation>--frame %1: das Bild ist eine ganze Zahl ab 1</translation>
    </message>
    <message>
        <source>--jobs %1: the number of threads is 1 to %2</source>
        <translation>--jobs %1: die Anzahl der Threads ist 1 bis %2</translation>
    </message>
    <message>
        <source>Writes how far the scanner&apos;s path lands from each frame&apos;s points, one JSON line a frame, to standard output.</source>
        <translation>Schreibt, wie weit die Bahn des Scanners von den Punkten jedes Bildes landet, eine JSON-Zeile je Bild, auf die Standardausgabe.</translation>
    </message>
    <message>
        <source>With --preview-png: the preview&apos;s laser view, the frame as the scanner draws it.</source>
        <translation>Mit --preview-png: die Laseransicht der Vorschau, das Bild, wie der Scanner es zeichnet.</translation>
    </message>
    <message>
        <source>The scanner: 12K, 30K (the default) or Ideal.</source>
        <translation>Der Scanner: 12K, 30K (die Vorgabe) oder Ideal.</translation>
    </message>
    <message>
        <source>A custom scanner&apos;s natural frequency in Hz, with --damping.</source>
        <translation>Die Eigenfrequenz eines eigenen Scanners in Hz, mit --damping.</translation>
    </message>
    <message>
        <source>A custom scanner&apos;s damping, with --scanner-hz.</source>
        <translation>Die Dämpfung eines eigenen Scanners, mit --scanner-hz.</translation>
    </message>
    <message>
        <source>The scan rate in points per second, 1000 to 100000 (default: 30000).</source>
        <translation>Die Abtastrate in Punkten pro Sekunde, 1000 bis 100000 (Vorgabe: 30000).</translation>
    </message>
    <message>
        <source>--jobs goes only with --export, --output-dir or --scan-report</source>
        <translation>--jobs geht nur mit --export, --output-dir oder --scan-report</translation>
    </message>
    <message>
        <source>--laser-view goes only with --preview-png</source>
        <translation>--laser-view geht nur mit --preview-png</translation>
    </message>
    <message>
        <source>%1 goes only with --scan-report or --laser-view</source>
        <translation>%1 geht nur mit --scan-report oder --laser-view</translation>
    </message>
    <message>
        <source>--scanner and %1 do not go together</source>
        <translation>--scanner und %1 gehen nicht zusammen</translation>
    </message>
    <message>
        <source>--scanner %1: the scanner is 12K, 30K or Ideal</source>
        <translation>--scanner %1: der Scanner ist 12K, 30K oder Ideal</translation>
    </message>
    <message>
        <source>--scanner-hz goes only with --damping</source>
        <translation>--scanner-hz geht nur mit --damping</translation>
    </message>
    <message>
        <source>--damping goes only with --scanner-hz</source>
        <translation>--damping geht nur mit --scanner-hz</translation>
    </message>
    <message>
        <source>--scanner-hz %1: the frequency is a positive number of Hz</source>
        <translation>--scanner-hz %1: die Frequenz ist eine positive Zahl in Hz</translation>
    </message>
    <message>
        <source>--damping %1: the damping is a positive number</source>
        <translation>--damping %1: die Dämpfung ist eine positive Zahl</translation>
    </message>
    <message>
        <source>--rate %1: the rate is %2 to %3 points per second</source>
        <translation>--rate %1: die Rate ist %2 bis %3 Punkte pro Sekunde</translation>
    </message>
    <message>
        <source>--scan-report reads one design</source>
        <translation>--scan-report liest einen Entwurf</translation>
    </message>
    <message>
        <source>Designs animated curve figures for laser projectors. With --export, --output-dir,
--preview-png or --scan-report it writes files from design files and ends, without a window.</source>
        <translation>Entwirft bewegte Kurvenfiguren für Laserprojektoren. Mit --export, --output-dir,
--preview-png oder --scan-report schreibt es Dateien aus Entwurfsdateien und endet, ohne Fenster.</translation>
    </message>
    <message>
        <source>Takes OSC messages on UDP port PORT of this computer (of HOST when given, 0.0.0.0 for every network).</source>
        <translation>Nimmt OSC-Nachrichten auf UDP-Port PORT dieses Computers an (von HOST, wenn angegeben, 0.0.0.0 für jedes Netz).</translation>
    </message>
    <message>
        <source>With --osc: sends the values in force to HOST:PORT after every change.</source>
        <translation>Mit --osc: sendet nach jeder Änderung die geltenden Werte an HOST:PORT.</translation>
    </message>
    <message>
        <source>--osc-feedback goes only with --osc</source>
        <translation>--osc-feedback geht nur mit --osc</translation>
    </message>
    <message>
        <source>--osc goes only with the window</source>
        <translation>--osc geht nur mit dem Fenster</translation>
    </message>
    <message>
        <source>Starts the laser output to the IDN server at HOST (port 7255 unless PORT is given; idn:HOST[:PORT] too), or to the Ether Dream at etherdream:HOST[:PORT] (port 7765), not armed: nothing is lit until it is armed in the window or with --arm.</source>
        <translation>Startet die Laserausgabe an den IDN-Server HOST (Port 7255, wenn PORT fehlt; auch idn:HOST[:PORT]) oder an den Ether Dream etherdream:HOST[:PORT] (Port 7765), nicht scharf: nichts leuchtet, bis sie im Fenster oder mit --arm scharf geschaltet wird.</translation>
    </message>
    <message>
        <source>With --laser: the projector profile the output starts with.</source>
        <translation>Mit --laser: das Projektorprofil, mit dem die Ausgabe startet.</translation>
    </message>
    <message>
        <source>With --laser: arms the output at once, for a show run from a script: the laser is lit from the start.</source>
        <translation>Mit --laser: schaltet die Ausgabe sofort scharf, für eine Show aus einem Skript: der Laser leuchtet vom Start an.</translation>
    </message>
    <message>
        <source>Lists the IDN servers and Ether Dreams within reach, one a line: kind, name and address, apart by tabs; then ends.</source>
        <translation>Listet die erreichbaren IDN-Server und Ether Dreams, einen je Zeile: Art, Name und Adresse, durch Tabulatoren getrennt; endet dann.</translation>
    </message>
    <message>
        <source>With --laser: the scan rate, 1000 to 100000 points per second (default 30000).</source>
        <translation>Mit --laser: die Scanrate, 1000 bis 100000 Punkte pro Sekunde (Vorgabe 30000).</translation>
    </message>
    <message>
        <source>%1 goes only with --laser</source>
        <translation>%1 geht nur mit --laser</translation>
    </message>
    <message>
        <source>--laser-rate %1: the scan rate is %2 to %3 points per second</source>
        <translation>--laser-rate %1: die Scanrate ist %2 bis %3 Punkte pro Sekunde</translation>
    </message>
    <message>
        <source>--scan-lasers goes alone</source>
        <translation>--scan-lasers geht nur allein</translation>
    </message>
    <message>
        <source>%1: not a laser&apos;s address (HOST[:PORT], idn:HOST[:PORT] or etherdream:HOST[:PORT])</source>
        <translation>%1: keine Adresse eines Lasers (HOST[:PORT], idn:HOST[:PORT] oder etherdream:HOST[:PORT])</translation>
    </message>
    <message>
        <source>--export, --output-dir, --preview-png and --scan-report do not go together</source>
        <translation>--export, --output-dir, --preview-png und --scan-report gehen nicht zusammen</translation>
    </message>
    <message>
        <source>Try &apos;orvanta --help&apos; for more information.</source>
        <translation>Mit »orvanta --help« erfahren Sie mehr.</translation>
    </message>
    <message>
        <source>License MIT: &lt;https://opensource.org/licenses/MIT&gt;.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
</source>
        <translation>Lizenz MIT: &lt;https://opensource.org/licenses/MIT&gt;.
Dies ist freie Software: Sie dürfen sie ändern und weitergeben.
Es gibt KEINE GARANTIE, soweit gesetzlich zulässig.
</translation>
    </message>
</context>
<context>
    <name>orvanta::document::DesignFile</name>
    <message>
        <source>the %1 envelope has fewer than two breakpoints</source>
        <translation>die Hüllkurve %1 hat weniger als zwei Stützpunkte</translation>
    </message>
    <message>
        <source>%1 breakpoint %2 lies at column %3, outside %4..%5</source>
        <translation>Stützpunkt %2 von %1 liegt in Spalte %3, außerhalb von %4..%5</translation>
    </message>
    <message>
        <source>%1 breakpoint %2 lies at row %3, outside %4..%5</source>
        <translation>Stützpunkt %2 von %1 liegt in Zeile %3, außerhalb von %4..%5</translation>
    </message>
    <message>
        <source>the columns of the %1 breakpoints do not increase at breakpoint %2</source>
        <translation>die Spalten der Stützpunkte von %1 steigen bei Stützpunkt %2 nicht an</translation>
    </message>
    <message>
        <source>the %1 envelope does not run from column %2 to column %3</source>
        <translation>die Hüllkurve %1 reicht nicht von Spalte %2 bis Spalte %3</translation>
    </message>
    <message>
        <source>%1 is not a whole number</source>
        <translation>%1 ist keine ganze Zahl</translation>
    </message>
    <message>
        <source>%1 is %2, outside %3..%4</source>
        <translation>%1 ist %2, außerhalb von %3..%4</translation>
    </message>
    <message>
        <source>%1 is not a number</source>
        <translation>%1 ist keine Zahl</translation>
    </message>
    <message>
        <source>%1 is not a multiple of 0.02</source>
        <translation>%1 ist kein Vielfaches von 0.02</translation>
    </message>
    <message>
        <source>%1 is not one of %2</source>
        <translation>%1 ist keiner der Werte %2</translation>
    </message>
    <message>
        <source>%1 is neither true nor false</source>
        <translation>%1 ist weder true noch false</translation>
    </message>
    <message>
        <source>%1 is not a list of breakpoints</source>
        <translation>%1 ist keine Liste von Stützpunkten</translation>
    </message>
    <message>
        <source>breakpoint %1 of %2 is not a pair of whole numbers [column, row]</source>
        <translation>Stützpunkt %1 von %2 ist kein Paar ganzer Zahlen [Spalte, Zeile]</translation>
    </message>
    <message>
        <source>it has no %1</source>
        <translation>es fehlt %1</translation>
    </message>
    <message>
        <source>the frame count %1 cannot be set with &quot;+&quot; and &quot;--&quot; (%2 to 90 in tens, 100 to %3 in hundreds)</source>
        <translation>die Bildanzahl %1 lässt sich mit „+“ und „--“ nicht einstellen (%2 bis 90 in Zehnern, 100 bis %3 in Hundertern)</translation>
    </message>
    <message>
        <source>Cannot open the design &quot;%1&quot;: %2.</source>
        <translation>Der Entwurf „%1“ lässt sich nicht öffnen: %2.</translation>
    </message>
    <message>
        <source>it is empty</source>
        <translation>er ist leer</translation>
    </message>
    <message>
        <source>it is not an Orvanta design</source>
        <translation>er ist kein Orvanta-Entwurf</translation>
    </message>
    <message>
        <source>it is damaged or cut short (%1 at character %2)</source>
        <translation>er ist beschädigt oder abgeschnitten (%1 bei Zeichen %2)</translation>
    </message>
    <message>
        <source>it is larger than any design</source>
        <translation>er ist größer als jeder Entwurf</translation>
    </message>
    <message>
        <source>Could not save the design &quot;%1&quot;: %2.</source>
        <translation>Der Entwurf „%1“ konnte nicht gespeichert werden: %2.</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>er ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>%1 is not two whole numbers within 0..255</source>
        <translation>%1 sind nicht zwei ganze Zahlen in 0..255</translation>
    </message>
</context>
<context>
    <name>orvanta::document::LaserOutput</name>
    <message>
        <source>%1 port %2</source>
        <translation>%1 Port %2</translation>
    </message>
    <message>
        <source>Cannot look up %1: %2</source>
        <translation>%1 kann nicht nachgeschlagen werden: %2</translation>
    </message>
    <message>
        <source>Cannot wait for %1: %2</source>
        <translation>Auf %1 kann nicht gewartet werden: %2</translation>
    </message>
    <message>
        <source>Cannot find %1: %2</source>
        <translation>%1 wurde nicht gefunden: %2</translation>
    </message>
    <message>
        <source>Cannot reach %1: %2</source>
        <translation>%1 ist nicht erreichbar: %2</translation>
    </message>
    <message>
        <source>Cannot send to %1: %2</source>
        <translation>An %1 kann nicht gesendet werden: %2</translation>
    </message>
    <message>
        <source>A frame could not be sent to %1: %2</source>
        <translation>Ein Bild konnte nicht an %1 gesendet werden: %2</translation>
    </message>
    <message>
        <source>No IDN server at %1: %2</source>
        <translation>Kein IDN-Server an %1: %2</translation>
    </message>
    <message>
        <source>Cannot reach the Ether Dream at %1: %2</source>
        <translation>Der Ether Dream an %1 ist nicht erreichbar: %2</translation>
    </message>
    <message>
        <source>The connection to the Ether Dream at %1 failed: %2</source>
        <translation>Die Verbindung zum Ether Dream an %1 ist gescheitert: %2</translation>
    </message>
    <message>
        <source>The Ether Dream at %1 has gone away</source>
        <translation>Der Ether Dream an %1 ist nicht mehr da</translation>
    </message>
    <message>
        <source>The Ether Dream at %1 refuses to play</source>
        <translation>Der Ether Dream an %1 verweigert die Wiedergabe</translation>
    </message>
    <message>
        <source>The Ether Dream at %1 answered what it was not asked</source>
        <translation>Der Ether Dream an %1 hat Ungefragtes geantwortet</translation>
    </message>
    <message>
        <source>The Ether Dream at %1 keeps losing the stream; it is started again each time</source>
        <translation>Der Ether Dream an %1 verliert immer wieder den Strom; er wird jedes Mal neu gestartet</translation>
    </message>
</context>
<context>
    <name>orvanta::document::OscServer</name>
    <message>
        <source>Cannot listen on %1: the host is not known.</source>
        <translation>Empfang auf %1 nicht möglich: der Host ist unbekannt.</translation>
    </message>
    <message>
        <source>Cannot listen on %1: %2</source>
        <translation>Empfang auf %1 nicht möglich: %2</translation>
    </message>
    <message>
        <source>Cannot send feedback to %1: the host is not known.</source>
        <translation>Rückmeldung an %1 nicht möglich: der Host ist unbekannt.</translation>
    </message>
</context>
<context>
    <name>orvanta::document::ProjectorFile</name>
    <message>
        <source>must lie in %1..%2 in each value</source>
        <translation>muss in jedem Wert in %1..%2 liegen</translation>
    </message>
    <message>
        <source>must be a finite number of degrees</source>
        <translation>muss eine endliche Zahl von Grad sein</translation>
    </message>
    <message>
        <source>must make a convex quadrilateral</source>
        <translation>muss ein konvexes Viereck bilden</translation>
    </message>
    <message>
        <source>must be 0 or more</source>
        <translation>muss 0 oder mehr sein</translation>
    </message>
    <message>
        <source>must be a number</source>
        <translation>muss eine Zahl sein</translation>
    </message>
    <message>
        <source>must be a list of %1 numbers</source>
        <translation>muss eine Liste von %1 Zahlen sein</translation>
    </message>
    <message>
        <source>must be &quot;%1&quot;</source>
        <translation>muss &quot;%1&quot; sein</translation>
    </message>
    <message>
        <source>must be %1</source>
        <translation>muss %1 sein</translation>
    </message>
    <message>
        <source>must be a list of 2 true or false values</source>
        <translation>muss eine Liste von 2 Werten true oder false sein</translation>
    </message>
    <message>
        <source>must be a list of 4 points [x, y]</source>
        <translation>muss eine Liste von 4 Punkten [x, y] sein</translation>
    </message>
    <message>
        <source>must be a whole number of points</source>
        <translation>muss eine ganze Zahl von Punkten sein</translation>
    </message>
    <message>
        <source>the field &quot;%1&quot; %2</source>
        <translation>das Feld &quot;%1&quot; %2</translation>
    </message>
    <message>
        <source>not a projector profile (%1)</source>
        <translation>kein Projektorprofil (%1)</translation>
    </message>
    <message>
        <source>no JSON object</source>
        <translation>kein JSON-Objekt</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Cannot use the projector profile %1: %2</source>
        <translation>Das Projektorprofil %1 ist nicht verwendbar: %2</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>orvanta::document::Recovery</name>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>it is not a recovery copy</source>
        <translation>sie ist keine Wiederherstellungskopie</translation>
    </message>
    <message>
        <source>the folder &quot;%1&quot; cannot be made</source>
        <translation>der Ordner &quot;%1&quot; kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>The recovery copy &quot;%1&quot; cannot be read: %2. It has been set aside as &quot;%3&quot;.</source>
        <translation>Die Wiederherstellungskopie &quot;%1&quot; kann nicht gelesen werden: %2. Sie wurde als &quot;%3&quot; beiseitegelegt.</translation>
    </message>
</context>
<context>
    <name>orvanta::window::DesktopPlatform</name>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>it is not writable</source>
        <translation>es ist nicht beschreibbar</translation>
    </message>
    <message>
        <source>a temporary file could not be created in &quot;%1&quot; (%2)</source>
        <translation>in „%1“ ließ sich keine temporäre Datei anlegen (%2)</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG-Bilder (*.png)</translation>
    </message>
    <message>
        <source>Orvanta designs (*.%1)</source>
        <translation>Orvanta-Entwürfe (*.%1)</translation>
    </message>
    <message>
        <source>the new file is written, but its folder could not be flushed to disk (%1), so after a power failure the older &quot;%2&quot; may come back in its place</source>
        <translation>die neue Datei ist geschrieben, aber ihr Ordner ließ sich nicht auf die Platte schreiben (%1), daher kann nach einem Stromausfall die ältere „%2“ an ihre Stelle zurückkehren</translation>
    </message>
    <message>
        <source>the new file is written, but its folder could not be flushed to disk (%1), so a power failure may still lose &quot;%2&quot;</source>
        <translation>die neue Datei ist geschrieben, aber ihr Ordner ließ sich nicht auf die Platte schreiben (%1), daher kann ein Stromausfall „%2“ noch verlieren</translation>
    </message>
    <message>
        <source>ILDA file, indexed colour (format 0) (*.ild)</source>
        <translation>ILDA-Datei, indizierte Farben (Format 0) (*.ild)</translation>
    </message>
    <message>
        <source>ILDA file, true colour (format 5) (*.ild)</source>
        <translation>ILDA-Datei, Echtfarben (Format 5) (*.ild)</translation>
    </message>
    <message>
        <source>Save ILDA file</source>
        <translation>ILDA-Datei speichern</translation>
    </message>
    <message>
        <source>About Orvanta</source>
        <translation>Über Orvanta</translation>
    </message>
    <message>
        <source>Save the changes to the design “%1”?</source>
        <translation>Die Änderungen am Entwurf „%1“ speichern?</translation>
    </message>
    <message>
        <source>If you don&apos;t save, your changes will be lost.</source>
        <translation>Wenn Sie nicht speichern, gehen Ihre Änderungen verloren.</translation>
    </message>
    <message>
        <source>Open design</source>
        <translation>Entwurf öffnen</translation>
    </message>
    <message>
        <source>Save design</source>
        <translation>Entwurf speichern</translation>
    </message>
    <message>
        <source>Save preview as PNG</source>
        <translation>Vorschau als PNG speichern</translation>
    </message>
    <message>
        <source>Recover the design you were working on?</source>
        <translation>Den Entwurf wiederherstellen, an dem Sie gearbeitet haben?</translation>
    </message>
    <message>
        <source>Orvanta ended before the changes to the design “%1” were saved. Its recovery copy holds them.</source>
        <translation>Orvanta wurde beendet, bevor die Änderungen am Entwurf „%1“ gespeichert wurden. Seine Wiederherstellungskopie enthält sie.</translation>
    </message>
    <message>
        <source>Recover</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>The design “%1” was changed on disk since it was opened or saved here.</source>
        <translation>Der Entwurf „%1“ wurde auf dem Datenträger geändert, seit er hier geöffnet oder gespeichert wurde.</translation>
    </message>
    <message>
        <source>Overwrite it with this window&apos;s design, or save this design under another name?</source>
        <translation>Mit dem Entwurf dieses Fensters überschreiben oder diesen Entwurf unter einem anderen Namen speichern?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Save as...</source>
        <translation>Speichern unter...</translation>
    </message>
    <message>
        <source>Open projector profile</source>
        <translation>Projektorprofil öffnen</translation>
    </message>
    <message>
        <source>Save projector profile</source>
        <translation>Projektorprofil speichern</translation>
    </message>
    <message>
        <source>Projector profiles (*.json)</source>
        <translation>Projektorprofile (*.json)</translation>
    </message>
</context>
<context>
    <name>orvanta::window::EnvelopeEditor</name>
    <message>
        <source>Amplitude</source>
        <translation>Amplitude</translation>
    </message>
    <message>
        <source>Complexity</source>
        <translation>Komplexität</translation>
    </message>
    <message>
        <source>Made points</source>
        <translation>Stützpunkte</translation>
    </message>
    <message>
        <source>Amplitude envelope</source>
        <translation>Amplitudenhüllkurve</translation>
    </message>
    <message>
        <source>Complexity envelope</source>
        <translation>Komplexitätshüllkurve</translation>
    </message>
    <message>
        <source>The arrow keys move the cursor, with Shift ten at a time, Home and End to the first and last column; Space or Return puts a breakpoint there.</source>
        <translation>Die Pfeiltasten bewegen den Cursor, mit Umschalt zehn auf einmal, Pos1 und Ende zur ersten und letzten Spalte; Leertaste oder Eingabe setzt dort einen Stützpunkt.</translation>
    </message>
    <message>
        <source>Amplitude pointer</source>
        <translation>Zeiger auf der Amplitude</translation>
    </message>
    <message>
        <source>Complexity pointer</source>
        <translation>Zeiger auf der Komplexität</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>orvanta::window::InfoBox</name>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>Punkte</translation>
    </message>
    <message>
        <source>%1 point</source>
        <translation>%1 Punkt</translation>
    </message>
    <message>
        <source>%1 points</source>
        <translation>%1 Punkte</translation>
    </message>
    <message>
        <source>%1: %2, %3 and %4 frames per second at %5, %6 and %7 kpps</source>
        <translation>%1: %2, %3 und %4 Bilder pro Sekunde bei %5, %6 und %7 kpps</translation>
    </message>
    <message>
        <source>Laser view: a lit point lands up to %1 % of the full scale from its place</source>
        <translation>Laseransicht: ein heller Punkt landet bis zu %1 % des vollen Ausschlags neben seinem Platz</translation>
    </message>
</context>
<context>
    <name>orvanta::window::LaserControl</name>
    <message>
        <source>The projector profile is not used: %1</source>
        <translation>Das Projektorprofil wird nicht verwendet: %1</translation>
    </message>
</context>
<context>
    <name>orvanta::window::LaserDialog</name>
    <message>
        <source>Laser output</source>
        <translation>Laserausgabe</translation>
    </message>
    <message>
        <source>&amp;Start output</source>
        <translation>Ausgabe &amp;starten</translation>
    </message>
    <message>
        <source>S&amp;top output</source>
        <translation>Ausgabe s&amp;toppen</translation>
    </message>
    <message>
        <source>Scan &amp;rate:</source>
        <translation>Scan&amp;rate:</translation>
    </message>
    <message>
        <source>Laser output: off</source>
        <translation>Laserausgabe: aus</translation>
    </message>
    <message>
        <source>The scan failed: %1</source>
        <translation>Die Suche ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Laser output: on, not armed</source>
        <translation>Laserausgabe: an, nicht scharf</translation>
    </message>
    <message>
        <source>Laser output: armed</source>
        <translation>Laserausgabe: scharf</translation>
    </message>
    <message>
        <source>Lasers found</source>
        <translation>Gefundene Laser</translation>
    </message>
    <message>
        <source>Resca&amp;n</source>
        <translation>Erneut s&amp;uchen</translation>
    </message>
    <message>
        <source>host or host:port</source>
        <translation>Host oder Host:Port</translation>
    </message>
    <message>
        <source>An IDN server: host or host:port. An Ether Dream: etherdream:host or etherdream:host:port.</source>
        <translation>Ein IDN-Server: Host oder Host:Port. Ein Ether Dream: etherdream:Host oder etherdream:Host:Port.</translation>
    </message>
    <message>
        <source> points per second</source>
        <translation> Punkte pro Sekunde</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <source>Test pattern</source>
        <translation>Testbild</translation>
    </message>
    <message>
        <source>&amp;Arm</source>
        <translation>Sc&amp;harf schalten</translation>
    </message>
    <message>
        <source>D&amp;isarm</source>
        <translation>&amp;Entschärfen</translation>
    </message>
    <message>
        <source>Lasers found:</source>
        <translation>Gefundene Laser:</translation>
    </message>
    <message>
        <source>A&amp;ddress:</source>
        <translation>&amp;Adresse:</translation>
    </message>
    <message>
        <source>Sho&amp;w:</source>
        <translation>&amp;Inhalt:</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Projector profile</source>
        <translation>Projektorprofil</translation>
    </message>
    <message>
        <source>Flip &amp;X</source>
        <translation>&amp;X spiegeln</translation>
    </message>
    <message>
        <source>Flip &amp;Y</source>
        <translation>&amp;Y spiegeln</translation>
    </message>
    <message>
        <source>Size, x</source>
        <translation>Größe, x</translation>
    </message>
    <message>
        <source>Size, y</source>
        <translation>Größe, y</translation>
    </message>
    <message>
        <source>Si&amp;ze:</source>
        <translation>&amp;Größe:</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Drehung</translation>
    </message>
    <message>
        <source>R&amp;otation:</source>
        <translation>&amp;Drehung:</translation>
    </message>
    <message>
        <source>Offset, x</source>
        <translation>Versatz, x</translation>
    </message>
    <message>
        <source>Offset, y</source>
        <translation>Versatz, y</translation>
    </message>
    <message>
        <source>Offs&amp;et:</source>
        <translation>&amp;Versatz:</translation>
    </message>
    <message>
        <source>Bottom left</source>
        <translation>Unten links</translation>
    </message>
    <message>
        <source>Bottom right</source>
        <translation>Unten rechts</translation>
    </message>
    <message>
        <source>Top right</source>
        <translation>Oben rechts</translation>
    </message>
    <message>
        <source>Top left</source>
        <translation>Oben links</translation>
    </message>
    <message>
        <source>%1 corner, x</source>
        <translation>Ecke %1, x</translation>
    </message>
    <message>
        <source>%1 corner, y</source>
        <translation>Ecke %1, y</translation>
    </message>
    <message>
        <source>&amp;Corners:</source>
        <translation>E&amp;cken:</translation>
    </message>
    <message>
        <source>Horizon</source>
        <translation>Horizont</translation>
    </message>
    <message>
        <source>&amp;Horizon:</source>
        <translation>Hori&amp;zont:</translation>
    </message>
    <message>
        <source>Brightness, red</source>
        <translation>Helligkeit, Rot</translation>
    </message>
    <message>
        <source>Brightness, green</source>
        <translation>Helligkeit, Grün</translation>
    </message>
    <message>
        <source>Brightness, blue</source>
        <translation>Helligkeit, Blau</translation>
    </message>
    <message>
        <source>&amp;Brightness:</source>
        <translation>Hel&amp;ligkeit:</translation>
    </message>
    <message>
        <source> points</source>
        <translation> Punkte</translation>
    </message>
    <message>
        <source>Color shift</source>
        <translation>Farbversatz</translation>
    </message>
    <message>
        <source>Color shi&amp;ft:</source>
        <translation>&amp;Farbversatz:</translation>
    </message>
    <message>
        <source>&amp;Load profile...</source>
        <translation>&amp;Profil laden...</translation>
    </message>
    <message>
        <source>Sa&amp;ve profile...</source>
        <translation>Profil speicher&amp;n...</translation>
    </message>
    <message>
        <source>Looking for lasers...</source>
        <translation>Suche nach Lasern...</translation>
    </message>
    <message>
        <source>Ether Dream</source>
        <translation>Ether Dream</translation>
    </message>
    <message>
        <source>IDN</source>
        <translation>IDN</translation>
    </message>
    <message>
        <source>No laser answered.</source>
        <translation>Kein Laser hat geantwortet.</translation>
    </message>
    <message>
        <source>Type a host name or an address, with &quot;:port&quot; for another port, and &quot;etherdream:&quot; before it for an Ether Dream.</source>
        <translation>Geben Sie einen Hostnamen oder eine Adresse ein, mit &quot;:Port&quot; für einen anderen Port und &quot;etherdream:&quot; davor für einen Ether Dream.</translation>
    </message>
</context>
<context>
    <name>orvanta::window::MainWindow</name>
    <message>
        <source>Open design...</source>
        <translation>Entwurf öffnen...</translation>
    </message>
    <message>
        <source>Save design as...</source>
        <translation>Entwurf speichern unter...</translation>
    </message>
    <message>
        <source>Save preview as PNG...</source>
        <translation>Vorschau als PNG speichern...</translation>
    </message>
    <message>
        <source>Could not save the picture &quot;%1&quot;: it could not be made into a PNG image.</source>
        <translation>Das Bild „%1“ konnte nicht gespeichert werden: Es ließ sich nicht in ein PNG-Bild umwandeln.</translation>
    </message>
    <message>
        <source>Could not save the picture &quot;%1&quot;: %2.</source>
        <translation>Das Bild „%1“ konnte nicht gespeichert werden: %2.</translation>
    </message>
    <message>
        <source>the file could not be opened</source>
        <translation>die Datei ließ sich nicht öffnen</translation>
    </message>
    <message>
        <source>Could not save &quot;%1&quot;: %2</source>
        <translation>„%1“ konnte nicht gespeichert werden: %2</translation>
    </message>
    <message>
        <source>Author: </source>
        <translation>Autor: </translation>
    </message>
    <message>
        <source>email: </source>
        <translation>E-Mail: </translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>&amp;Laser output...</source>
        <translation>&amp;Laserausgabe...</translation>
    </message>
    <message>
        <source>Stop laser output</source>
        <translation>Laserausgabe stoppen</translation>
    </message>
    <message>
        <source>The laser output has stopped: %1</source>
        <translation>Die Laserausgabe wurde gestoppt: %1</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;New design</source>
        <translation>&amp;Neuer Entwurf</translation>
    </message>
    <message>
        <source>Open &amp;recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Save design</source>
        <translation>Entwurf &amp;speichern</translation>
    </message>
    <message>
        <source>Save &amp;ILDA file...</source>
        <translation>&amp;ILDA-Datei speichern...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Playback</source>
        <translation>&amp;Wiedergabe</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>&amp;Vorschau</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About Orvanta</source>
        <translation>&amp;Über Orvanta</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Stopp</translation>
    </message>
    <message>
        <source>&amp;&amp;</source>
        <translation>&amp;&amp;</translation>
    </message>
    <message>
        <source>&amp;%1 %2</source>
        <translation>&amp;%1 %2</translation>
    </message>
    <message>
        <source>No recent designs</source>
        <translation>Keine zuletzt geöffneten Entwürfe</translation>
    </message>
    <message>
        <source>Remote &amp;control...</source>
        <translation>&amp;Fernsteuerung...</translation>
    </message>
    <message>
        <source> (changed on disk)</source>
        <translation> (auf dem Datenträger geändert)</translation>
    </message>
    <message>
        <source>Cannot open the design &quot;%1&quot;: the file is no longer there. It has been taken off the recent designs.</source>
        <translation>Der Entwurf „%1“ lässt sich nicht öffnen: Die Datei ist nicht mehr da. Er wurde aus den zuletzt geöffneten Entwürfen genommen.</translation>
    </message>
    <message>
        <source>Figure preview</source>
        <translation>Vorschau der Figur</translation>
    </message>
</context>
<context>
    <name>orvanta::window::ParameterControls</name>
    <message>
        <source>Float</source>
        <translation>Gleitkomma</translation>
    </message>
    <message>
        <source>Integer</source>
        <translation>Ganzzahl</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Weiß</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>Gelb</translation>
    </message>
    <message>
        <source>Magenta</source>
        <translation>Magenta</translation>
    </message>
    <message>
        <source>Mixed    Colors</source>
        <translation>Mischfarben</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Star</source>
        <translation>Stern</translation>
    </message>
    <message>
        <source>Vertical Wave</source>
        <translation>Welle senkrecht</translation>
    </message>
    <message>
        <source>Horizontal wave</source>
        <translation>Welle waagrecht</translation>
    </message>
    <message>
        <source>Square</source>
        <translation>Quadrat</translation>
    </message>
    <message>
        <source>Quellin</source>
        <translation>Quellin</translation>
    </message>
    <message>
        <source>Point step</source>
        <translation>Schritt</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Show points</source>
        <translation>Punkte zeigen</translation>
    </message>
    <message>
        <source>Division factors:</source>
        <translation>Teilungsfaktoren:</translation>
    </message>
    <message>
        <source>First division factor</source>
        <translation>Erster Teilungsfaktor</translation>
    </message>
    <message>
        <source>Second division factor</source>
        <translation>Zweiter Teilungsfaktor</translation>
    </message>
    <message>
        <source>Algorithm</source>
        <translation>Methode</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Vorlagen</translation>
    </message>
    <message>
        <source>Frame count</source>
        <translation>Bildanzahl</translation>
    </message>
    <message>
        <source>More frames</source>
        <translation>Mehr Bilder</translation>
    </message>
    <message>
        <source>Fewer frames</source>
        <translation>Weniger Bilder</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Select preset</source>
        <translation>Vorlage wählen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Point step: %1°</source>
        <translation>Schritt: %1°</translation>
    </message>
</context>
<context>
    <name>orvanta::window::PlaybackMenu</name>
    <message>
        <source>Playback</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>As fast as possible</source>
        <translation>So schnell wie möglich</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>Endlos</translation>
    </message>
    <message>
        <source>Laser view</source>
        <translation>Laseransicht</translation>
    </message>
    <message>
        <source>Shows the frame as the scanners draw it at the playback&apos;s rate</source>
        <translation>Zeigt das Bild, wie die Scanner es bei der Rate der Wiedergabe zeichnen</translation>
    </message>
    <message>
        <source>Scanner</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <source>Ideal</source>
        <translation>Ideal</translation>
    </message>
    <message>
        <source>Custom...</source>
        <translation>Eigener...</translation>
    </message>
</context>
<context>
    <name>orvanta::window::ReadoutLabel</name>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>orvanta::window::RemoteControl</name>
    <message>
        <source>Cannot listen: %1</source>
        <translation>Empfang nicht möglich: %1</translation>
    </message>
    <message>
        <source>Cannot send feedback: %1</source>
        <translation>Rückmeldung nicht möglich: %1</translation>
    </message>
</context>
<context>
    <name>orvanta::window::RemoteControlDialog</name>
    <message>
        <source>Remote control</source>
        <translation>Fernsteuerung</translation>
    </message>
    <message>
        <source>&amp;Listen for OSC messages</source>
        <translation>OSC-Nachrichten &amp;empfangen</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>Ü&amp;bernehmen</translation>
    </message>
    <message>
        <source>Listen &amp;on:</source>
        <translation>Empfangen &amp;auf:</translation>
    </message>
    <message>
        <source>Send &amp;feedback to:</source>
        <translation>&amp;Rückmeldung an:</translation>
    </message>
    <message>
        <source>Remote control: on, port %1</source>
        <translation>Fernsteuerung: an, Port %1</translation>
    </message>
    <message>
        <source>Remote control: off</source>
        <translation>Fernsteuerung: aus</translation>
    </message>
    <message>
        <source>Refused messages: none</source>
        <translation>Abgewiesene Nachrichten: keine</translation>
    </message>
    <message>
        <source>Refused messages: %1 (the first: %2)</source>
        <translation>Abgewiesene Nachrichten: %1 (die erste: %2)</translation>
    </message>
</context>
<context>
    <name>orvanta::window::ScannerDialog</name>
    <message>
        <source>Custom scanner</source>
        <translation>Eigener Scanner</translation>
    </message>
    <message>
        <source> Hz</source>
        <translation> Hz</translation>
    </message>
    <message>
        <source>Natural frequency:</source>
        <translation>Eigenfrequenz:</translation>
    </message>
    <message>
        <source>Damping:</source>
        <translation>Dämpfung:</translation>
    </message>
</context>
</TS>
