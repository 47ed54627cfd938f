<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>Error</name>
    <message>
        <source>Mask layer code %1 is not 0..4</source>
        <translation>Der Maskenebenen-Code %1 liegt nicht in 0..4</translation>
    </message>
    <message>
        <source>The mask changed size since the undo recorder last saw it</source>
        <translation>Die Maske hat seit der letzten Aufzeichnung zum Rückgängigmachen ihre Größe geändert</translation>
    </message>
    <message>
        <source>Incorrect Project File!</source>
        <translation>Fehlerhafte Projektdatei!</translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation>Lesen über das Dateiende hinaus</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Die Datei „%1“ kann nicht geöffnet werden. %2</translation>
    </message>
    <message>
        <source>Stream write error: %1</source>
        <translation>Fehler beim Schreiben des Datenstroms: %1</translation>
    </message>
    <message>
        <source>Unable to write to %1</source>
        <translation>Schreiben nach %1 nicht möglich</translation>
    </message>
    <message>
        <source>Invalid value &quot;%1&quot; for %2</source>
        <translation>Ungültiger Wert „%1“ für %2</translation>
    </message>
    <message>
        <source>Missing value for %1</source>
        <translation>Fehlender Wert für %1</translation>
    </message>
    <message>
        <source>Invalid window id &quot;%1&quot;</source>
        <translation>Ungültige Fensterkennung „%1“</translation>
    </message>
    <message>
        <source>Unknown option %1</source>
        <translation>Unbekannte Option %1</translation>
    </message>
    <message>
        <source>cannot read %1</source>
        <translation>%1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>cannot store a file named &apos;%1&apos; (%2)</source>
        <translation>eine Datei namens „%1“ kann nicht gespeichert werden (%2)</translation>
    </message>
    <message>
        <source>a screensaver needs at least one picture</source>
        <translation>ein Bildschirmschoner braucht mindestens ein Bild</translation>
    </message>
    <message>
        <source>no output file given</source>
        <translation>keine Ausgabedatei angegeben</translation>
    </message>
    <message>
        <source>no engine given</source>
        <translation>keine Engine angegeben</translation>
    </message>
    <message>
        <source>two files are named &apos;%1&apos;</source>
        <translation>zwei Dateien heißen „%1“</translation>
    </message>
    <message>
        <source>the engine %1 already carries a content package</source>
        <translation>die Engine %1 trägt bereits ein Inhaltspaket</translation>
    </message>
    <message>
        <source>not a folder: %1</source>
        <translation>kein Ordner: %1</translation>
    </message>
    <message>
        <source>cannot read the folder %1: %2</source>
        <translation>der Ordner %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Cannot read %1</source>
        <translation>%1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Entry too large for a pack (over 4 GB): %1</source>
        <translation>Eintrag zu groß für ein Paket (über 4 GB): %1</translation>
    </message>
    <message>
        <source>Cannot write the pack</source>
        <translation>Das Paket kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>the standard forms have no %1</source>
        <translation>die Standardfenster enthalten kein %1</translation>
    </message>
    <message>
        <source>the standard forms&apos; %1 does not start with its Tag</source>
        <translation>%1 der Standardfenster beginnt nicht mit seinem Tag</translation>
    </message>
    <message>
        <source>Picture data truncated</source>
        <translation>Bilddaten abgeschnitten</translation>
    </message>
    <message>
        <source>Invalid PNG image</source>
        <translation>Ungültiges PNG-Bild</translation>
    </message>
    <message>
        <source>Bitmap data too short</source>
        <translation>Bitmap-Daten zu kurz</translation>
    </message>
    <message>
        <source>Bitmap data truncated</source>
        <translation>Bitmap-Daten abgeschnitten</translation>
    </message>
    <message>
        <source>Invalid icon</source>
        <translation>Ungültiges Symbol</translation>
    </message>
    <message>
        <source>Unknown picture format %1</source>
        <translation>Unbekanntes Bildformat %1</translation>
    </message>
    <message>
        <source>Cannot play %1: %2</source>
        <translation>%1 kann nicht abgespielt werden: %2</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>No music track</source>
        <translation>Kein Musiktitel</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>es ist ein Ordner</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine reguläre Datei</translation>
    </message>
    <message>
        <source>Unable to set the wallpaper: %1 could not be run</source>
        <translation>Das Hintergrundbild kann nicht gesetzt werden: %1 konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>Unable to set the wallpaper: %1 failed (exit status %2)</source>
        <translation>Das Hintergrundbild kann nicht gesetzt werden: %1 ist fehlgeschlagen (Exit-Status %2)</translation>
    </message>
    <message>
        <source>Unable to set the wallpaper: no supported desktop was found (GNOME, Cinnamon, MATE, KDE Plasma or XFCE, or feh or xwallpaper)</source>
        <translation>Das Hintergrundbild kann nicht gesetzt werden: Es wurde keine unterstützte Arbeitsumgebung gefunden (GNOME, Cinnamon, MATE, KDE Plasma oder XFCE, oder feh oder xwallpaper)</translation>
    </message>
    <message>
        <source>the SDL_mixer library cannot be loaded</source>
        <translation>die Bibliothek SDL_mixer kann nicht geladen werden</translation>
    </message>
    <message>
        <source>Class %1 not found</source>
        <translation>Klasse %1 nicht gefunden</translation>
    </message>
    <message>
        <source>Class %1 cannot be placed on a form</source>
        <translation>Klasse %1 kann nicht auf ein Formular gesetzt werden</translation>
    </message>
    <message>
        <source>Class %1 cannot be placed here</source>
        <translation>Klasse %1 kann hier nicht platziert werden</translation>
    </message>
    <message>
        <source>Class %1 is not a window class</source>
        <translation>Klasse %1 ist keine Fensterklasse</translation>
    </message>
    <message>
        <source>Invalid property value for %1</source>
        <translation>Ungültiger Eigenschaftswert für %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>binary data without closing &apos;}&apos;</source>
        <translation>Binärdaten ohne schließende &apos;}&apos;</translation>
    </message>
    <message>
        <source>invalid character &apos;%1&apos; in binary data</source>
        <translation>ungültiges Zeichen &apos;%1&apos; in Binärdaten</translation>
    </message>
    <message>
        <source>odd number of hexadecimal digits in binary data</source>
        <translation>ungerade Anzahl Hexadezimalziffern in Binärdaten</translation>
    </message>
    <message>
        <source>unterminated string</source>
        <translation>nicht abgeschlossene Zeichenkette</translation>
    </message>
    <message>
        <source>character code out of range</source>
        <translation>Zeichencode außerhalb des Bereichs</translation>
    </message>
    <message>
        <source>&apos;#&apos; without a character code</source>
        <translation>&apos;#&apos; ohne Zeichencode</translation>
    </message>
    <message>
        <source>number out of range</source>
        <translation>Zahl außerhalb des Bereichs</translation>
    </message>
    <message>
        <source>&apos;$&apos; without hexadecimal digits</source>
        <translation>&apos;$&apos; ohne Hexadezimalziffern</translation>
    </message>
    <message>
        <source>invalid number</source>
        <translation>ungültige Zahl</translation>
    </message>
    <message>
        <source>expected &quot;object&quot;</source>
        <translation>„object“ erwartet</translation>
    </message>
    <message>
        <source>text after the final &quot;end&quot;</source>
        <translation>Text nach dem letzten „end“</translation>
    </message>
    <message>
        <source>end of text</source>
        <translation>Textende</translation>
    </message>
    <message>
        <source>a string</source>
        <translation>eine Zeichenkette</translation>
    </message>
    <message>
        <source>a number</source>
        <translation>eine Zahl</translation>
    </message>
    <message>
        <source>expected &apos;%1&apos; but found %2</source>
        <translation>&apos;%1&apos; erwartet, aber %2 gefunden</translation>
    </message>
    <message>
        <source>expected %1 but found %2</source>
        <translation>%1 erwartet, aber %2 gefunden</translation>
    </message>
    <message>
        <source>objects nested too deeply</source>
        <translation>Objekte zu tief verschachtelt</translation>
    </message>
    <message>
        <source>an object name</source>
        <translation>ein Objektname</translation>
    </message>
    <message>
        <source>a class name</source>
        <translation>ein Klassenname</translation>
    </message>
    <message>
        <source>expected an index</source>
        <translation>Index erwartet</translation>
    </message>
    <message>
        <source>object %1 has no &quot;end&quot;</source>
        <translation>Objekt %1 hat kein „end“</translation>
    </message>
    <message>
        <source>a property name</source>
        <translation>ein Eigenschaftsname</translation>
    </message>
    <message>
        <source>invalid property name %1</source>
        <translation>ungültiger Eigenschaftsname %1</translation>
    </message>
    <message>
        <source>values nested too deeply</source>
        <translation>Werte zu tief verschachtelt</translation>
    </message>
    <message>
        <source>missing value before %1</source>
        <translation>fehlender Wert vor %1</translation>
    </message>
    <message>
        <source>expected a string after &apos;+&apos;</source>
        <translation>Zeichenkette nach &apos;+&apos; erwartet</translation>
    </message>
    <message>
        <source>missing value</source>
        <translation>fehlender Wert</translation>
    </message>
    <message>
        <source>expected a set element but found %1</source>
        <translation>Mengenelement erwartet, aber %1 gefunden</translation>
    </message>
    <message>
        <source>list without closing &apos;)&apos;</source>
        <translation>Liste ohne schließende &apos;)&apos;</translation>
    </message>
    <message>
        <source>expected &quot;item&quot; but found %1</source>
        <translation>„item“ erwartet, aber %1 gefunden</translation>
    </message>
    <message>
        <source>collection item without &quot;end&quot;</source>
        <translation>Sammlungselement ohne „end“</translation>
    </message>
    <message>
        <source>invalid value %1</source>
        <translation>ungültiger Wert %1</translation>
    </message>
    <message>
        <source>Line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>BMP error: truncated file</source>
        <translation>BMP-Fehler: Datei abgeschnitten</translation>
    </message>
    <message>
        <source>BMP error: not a BMP file</source>
        <translation>BMP-Fehler: keine BMP-Datei</translation>
    </message>
    <message>
        <source>BMP error: unsupported header size %1</source>
        <translation>BMP-Fehler: nicht unterstützte Kopfgröße %1</translation>
    </message>
    <message>
        <source>BMP error: bad height</source>
        <translation>BMP-Fehler: ungültige Höhe</translation>
    </message>
    <message>
        <source>BMP error: empty picture</source>
        <translation>BMP-Fehler: leeres Bild</translation>
    </message>
    <message>
        <source>BMP error: picture size %1x%2 is too large</source>
        <translation>BMP-Fehler: Bildgröße %1x%2 ist zu groß</translation>
    </message>
    <message>
        <source>BMP error: bad RLE bit depth</source>
        <translation>BMP-Fehler: ungültige RLE-Farbtiefe</translation>
    </message>
    <message>
        <source>BMP error: bad bit-field depth</source>
        <translation>BMP-Fehler: ungültige Bitfeld-Farbtiefe</translation>
    </message>
    <message>
        <source>BMP error: unsupported compression %1</source>
        <translation>BMP-Fehler: nicht unterstützte Kompression %1</translation>
    </message>
    <message>
        <source>BMP error: unsupported bit depth %1</source>
        <translation>BMP-Fehler: nicht unterstützte Farbtiefe %1</translation>
    </message>
    <message>
        <source>BMP error: top-down RLE picture</source>
        <translation>BMP-Fehler: RLE-Bild von oben nach unten</translation>
    </message>
    <message>
        <source>BMP error: bad pixel data offset</source>
        <translation>BMP-Fehler: ungültiger Versatz der Pixeldaten</translation>
    </message>
    <message>
        <source>BMP error: truncated pixel data</source>
        <translation>BMP-Fehler: Pixeldaten abgeschnitten</translation>
    </message>
    <message>
        <source>Damaged Exif block</source>
        <translation>Beschädigter Exif-Block</translation>
    </message>
    <message>
        <source>Damaged JPEG header</source>
        <translation>Beschädigter JPEG-Kopf</translation>
    </message>
    <message>
        <source>GIF error: %1</source>
        <translation>GIF-Fehler: %1</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>GIF error: truncated file</source>
        <translation>GIF-Fehler: Datei abgeschnitten</translation>
    </message>
    <message>
        <source>GIF error: no image in file</source>
        <translation>GIF-Fehler: kein Bild in der Datei</translation>
    </message>
    <message>
        <source>GIF error: no colour table</source>
        <translation>GIF-Fehler: keine Farbtabelle</translation>
    </message>
    <message>
        <source>GIF error: empty frame</source>
        <translation>GIF-Fehler: leeres Einzelbild</translation>
    </message>
    <message>
        <source>GIF error: picture size %1x%2 is too large</source>
        <translation>GIF-Fehler: Bildgröße %1x%2 ist zu groß</translation>
    </message>
    <message>
        <source>GIF error: cannot encode an empty bitmap</source>
        <translation>GIF-Fehler: eine leere Bitmap kann nicht kodiert werden</translation>
    </message>
    <message>
        <source>GIF error: more than 256 colours</source>
        <translation>GIF-Fehler: mehr als 256 Farben</translation>
    </message>
    <message>
        <source>GIF error: out of memory</source>
        <translation>GIF-Fehler: kein Speicher mehr</translation>
    </message>
    <message>
        <source>JPEG error: %1</source>
        <translation>JPEG-Fehler: %1</translation>
    </message>
    <message>
        <source>JPEG error #%1: %2</source>
        <translation>JPEG-Fehler Nr. %1: %2</translation>
    </message>
    <message>
        <source>JPEG error: empty stream</source>
        <translation>JPEG-Fehler: leerer Datenstrom</translation>
    </message>
    <message>
        <source>JPEG error: cut short</source>
        <translation>JPEG-Fehler: vorzeitig abgebrochen</translation>
    </message>
    <message>
        <source>JPEG error: more than %1 scans</source>
        <translation>JPEG-Fehler: mehr als %1 Scans</translation>
    </message>
    <message>
        <source>JPEG error: the data ends before the picture (%1x%2 in %3 bytes)</source>
        <translation>JPEG-Fehler: Die Daten enden vor dem Bild (%1x%2 in %3 Bytes)</translation>
    </message>
    <message>
        <source>JPEG error: no picture header in %1 bytes</source>
        <translation>JPEG-Fehler: kein Bildkopf in %1 Bytes</translation>
    </message>
    <message>
        <source>JPEG error: picture size %1x%2 is too large</source>
        <translation>JPEG-Fehler: Bildgröße %1x%2 ist zu groß</translation>
    </message>
    <message>
        <source>JPEG error: cannot encode an empty bitmap</source>
        <translation>JPEG-Fehler: eine leere Bitmap kann nicht kodiert werden</translation>
    </message>
    <message>
        <source>Unsupported picture format %1</source>
        <translation>Nicht unterstütztes Bildformat %1</translation>
    </message>
    <message>
        <source>Unknown picture format</source>
        <translation>Unbekanntes Bildformat</translation>
    </message>
    <message>
        <source>PNG error: %1</source>
        <translation>PNG-Fehler: %1</translation>
    </message>
    <message>
        <source>PNG error: picture size %1x%2 is too large</source>
        <translation>PNG-Fehler: Bildgröße %1x%2 ist zu groß</translation>
    </message>
    <message>
        <source>PNG error: cannot encode an empty bitmap</source>
        <translation>PNG-Fehler: eine leere Bitmap kann nicht kodiert werden</translation>
    </message>
    <message>
        <source>PNG error: cannot encode an empty or mis-sized image</source>
        <translation>PNG-Fehler: ein leeres Bild oder eines mit falscher Größe kann nicht kodiert werden</translation>
    </message>
    <message>
        <source>Damaged thumbnail cache entry</source>
        <translation>Beschädigter Eintrag im Vorschaubild-Zwischenspeicher</translation>
    </message>
    <message>
        <source>Cannot cache a thumbnail of this size</source>
        <translation>Ein Vorschaubild dieser Größe kann nicht zwischengespeichert werden</translation>
    </message>
    <message>
        <source>no error</source>
        <translation>kein Fehler</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>kein Speicher mehr</translation>
    </message>
    <message>
        <source>invalid parameter</source>
        <translation>ungültiger Parameter</translation>
    </message>
    <message>
        <source>bitstream error</source>
        <translation>Fehler im Bitstrom</translation>
    </message>
    <message>
        <source>unsupported feature</source>
        <translation>nicht unterstützte Funktion</translation>
    </message>
    <message>
        <source>decoding suspended</source>
        <translation>Dekodierung unterbrochen</translation>
    </message>
    <message>
        <source>decoding aborted</source>
        <translation>Dekodierung abgebrochen</translation>
    </message>
    <message>
        <source>not enough data</source>
        <translation>nicht genug Daten</translation>
    </message>
    <message>
        <source>WebP error: %1</source>
        <translation>WebP-Fehler: %1</translation>
    </message>
    <message>
        <source>WebP error: no RIFF WEBP header</source>
        <translation>WebP-Fehler: kein RIFF-WEBP-Kopf</translation>
    </message>
    <message>
        <source>WebP error: picture size %1x%2 is too large</source>
        <translation>WebP-Fehler: Bildgröße %1x%2 ist zu groß</translation>
    </message>
    <message>
        <source>Unable to write to %1: %2</source>
        <translation>Schreiben nach %1 nicht möglich: %2</translation>
    </message>
    <message>
        <source>Cannot create the temporary folder %1: %2</source>
        <translation>Der temporäre Ordner %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>Cannot inspect the temporary folder %1: %2</source>
        <translation>Der temporäre Ordner %1 kann nicht geprüft werden: %2</translation>
    </message>
    <message>
        <source>Unsupported code page %1</source>
        <translation>Nicht unterstützte Codepage %1</translation>
    </message>
    <message>
        <source>Cannot open %1</source>
        <translation>%1 kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>No content package found in %1.</source>
        <translation>In %1 wurde kein Inhaltspaket gefunden.</translation>
    </message>
    <message>
        <source>its settings</source>
        <translation>seinen Einstellungen</translation>
    </message>
    <message>
        <source>its list of files</source>
        <translation>seiner Dateiliste</translation>
    </message>
    <message>
        <source>its files</source>
        <translation>seinen Dateien</translation>
    </message>
    <message>
        <source>its form definition</source>
        <translation>seiner Formulardefinition</translation>
    </message>
    <message>
        <source>The content package of %1 is damaged: it ends inside %2</source>
        <translation>Das Inhaltspaket von %1 ist beschädigt: Es endet inmitten von %2</translation>
    </message>
    <message>
        <source>The content package of %1 is damaged: it ends inside the file %2</source>
        <translation>Das Inhaltspaket von %1 ist beschädigt: Es endet inmitten der Datei %2</translation>
    </message>
    <message>
        <source>Not enough space in %1 to unpack the screensaver (%2 MB needed)</source>
        <translation>Nicht genug Platz in %1, um den Bildschirmschoner zu entpacken (%2 MB nötig)</translation>
    </message>
    <message>
        <source>the default engine %1 is a sanitizer or fuzzing build (it holds %2); screensavers are made from a release build&apos;s cvsaver. %3</source>
        <translation>die vorgegebene Engine %1 ist ein Sanitizer- oder Fuzzing-Build (sie enthält %2); Bildschirmschoner werden aus dem cvsaver eines Release-Builds erstellt. %3</translation>
    </message>
    <message>
        <source>The screensaver engine cvsaver was not found beside cvstudio or on the PATH.</source>
        <translation>Die Bildschirmschoner-Engine cvsaver wurde weder neben cvstudio noch im PATH gefunden.</translation>
    </message>
    <message>
        <source>Start cvstudio with --engine ENGINE to use it all the same.</source>
        <translation>Starten Sie cvstudio mit --engine ENGINE, um sie trotzdem zu verwenden.</translation>
    </message>
    <message>
        <source>No project to save</source>
        <translation>Kein Projekt zum Speichern</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Brush stroke</source>
        <translation>Pinselstrich</translation>
    </message>
    <message>
        <source>Eraser stroke</source>
        <translation>Radiererstrich</translation>
    </message>
    <message>
        <source>Polygon</source>
        <translation>Polygon</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>Rechteck</translation>
    </message>
    <message>
        <source>Fill</source>
        <translation>Füllen</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>Pictures and projects (*.cvp *.jpg *.jpeg *.bmp *.gif *.png *.webp);;Picture projects (*.cvp);;Pictures (*.jpg *.jpeg *.bmp *.gif *.png *.webp);;All files (*)</source>
        <translation>Bilder und Projekte (*.cvp *.jpg *.jpeg *.bmp *.gif *.png *.webp);;Bildprojekte (*.cvp);;Bilder (*.jpg *.jpeg *.bmp *.gif *.png *.webp);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>Select rectangle</source>
        <translation>Rechteck auswählen</translation>
    </message>
    <message>
        <source>Lasso</source>
        <translation>Lasso</translation>
    </message>
    <message>
        <source>Magic wand</source>
        <translation>Zauberstab</translation>
    </message>
</context>
<context>
    <name>SaverWindow</name>
    <message>
        <source>No image found in Images List.</source>
        <translation>Keine Bilder in der Bilderliste gefunden.</translation>
    </message>
    <message>
        <source>Unable to run screensaver.<byte value="xd"/>
Please configure!</source>
        <translation>Der Bildschirmschoner kann nicht gestartet werden.<byte value="xd"/>
Bitte konfigurieren Sie ihn!</translation>
    </message>
</context>
<context>
    <name>cv::SettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Image Size</source>
        <translation>Bildgröße</translation>
    </message>
    <message>
        <source>Original Size</source>
        <translation>Originalgröße</translation>
    </message>
    <message>
        <source>Stretch-Full</source>
        <translation>Gestreckt-Vollbild</translation>
    </message>
    <message>
        <source>Stretch-Proportional</source>
        <translation>Gestreckt-Proportional</translation>
    </message>
    <message>
        <source>Show Image</source>
        <translation>Bilder zeigen</translation>
    </message>
    <message>
        <source>All images - Random</source>
        <translation>Alle Bilder - Zufällig</translation>
    </message>
    <message>
        <source>All images - Sequential</source>
        <translation>Alle Bilder - In Folge</translation>
    </message>
    <message>
        <source>User&apos;s favorite (checked images) - Random</source>
        <translation>Markierte Bilder - Zufällig</translation>
    </message>
    <message>
        <source>Single - Selected Image</source>
        <translation>Einzeln - Gewähltes Bild</translation>
    </message>
    <message>
        <source>Image Interval (sec)</source>
        <translation>Anzeigedauer (Sek.)</translation>
    </message>
    <message>
        <source>Animation Speed</source>
        <translation>Animationstempo</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Enable Music</source>
        <translation>Musik an</translation>
    </message>
    <message>
        <source>Enable Sound</source>
        <translation>Ton an</translation>
    </message>
    <message>
        <source>Transition Effect</source>
        <translation>Übergangseffekt</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Water</source>
        <translation>Wasser</translation>
    </message>
    <message>
        <source>As made</source>
        <translation>Wie erstellt</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation>Klassisch</translation>
    </message>
    <message>
        <source>Smooth</source>
        <translation>Weich</translation>
    </message>
</context>
<context>
    <name>cv::studio::LayerPanel</name>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>Sperren</translation>
    </message>
    <message>
        <source>Show layer %1 on the canvas</source>
        <translation>Ebene %1 auf der Zeichenfläche anzeigen</translation>
    </message>
    <message>
        <source>Lock layer %1: no tool takes its pixels or adds any</source>
        <translation>Ebene %1 sperren: Kein Werkzeug nimmt ihr Pixel weg oder fügt welche hinzu</translation>
    </message>
    <message>
        <source>The colour layer %1 is shown in</source>
        <translation>Die Farbe, in der Ebene %1 angezeigt wird</translation>
    </message>
    <message>
        <source>Colour of Layer %1</source>
        <translation>Farbe der Ebene %1</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Take every pixel out of layer %1</source>
        <translation>Jedes Pixel aus Ebene %1 entfernen</translation>
    </message>
    <message>
        <source>Layer %1</source>
        <translation>Ebene %1</translation>
    </message>
    <message>
        <source>Clear layer %1</source>
        <translation>Ebene %1 leeren</translation>
    </message>
</context>
<context>
    <name>cv::studio::MakeScreensaverDialog</name>
    <message>
        <source>Make Screensaver</source>
        <translation>Bildschirmschoner erstellen</translation>
    </message>
    <message>
        <source>The pictures in the order of the show; drag them to reorder</source>
        <translation>Die Bilder in der Reihenfolge der Vorführung; zum Umordnen ziehen</translation>
    </message>
    <message>
        <source>&amp;Add…</source>
        <translation>&amp;Hinzufügen…</translation>
    </message>
    <message>
        <source>Add &amp;Folder…</source>
        <translation>&amp;Ordner hinzufügen…</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>Move &amp;Up</source>
        <translation>Nach o&amp;ben</translation>
    </message>
    <message>
        <source>Move &amp;Down</source>
        <translation>Nach &amp;unten</translation>
    </message>
    <message>
        <source>Pictures</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <source>https://…</source>
        <translation>https://…</translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>&amp;Publisher:</source>
        <translation>&amp;Herausgeber:</translation>
    </message>
    <message>
        <source>&amp;Web site:</source>
        <translation>&amp;Website:</translation>
    </message>
    <message>
        <source>Screensaver</source>
        <translation>Bildschirmschoner</translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>&amp;Fade from picture to picture</source>
        <translation>Von Bild zu Bild &amp;überblenden</translation>
    </message>
    <message>
        <source>In list order</source>
        <translation>In Listenreihenfolge</translation>
    </message>
    <message>
        <source>Random</source>
        <translation>Zufällig</translation>
    </message>
    <message>
        <source>Fit the screen, keeping proportions</source>
        <translation>An den Bildschirm anpassen, Seitenverhältnis beibehalten</translation>
    </message>
    <message>
        <source>Stretch to the screen</source>
        <translation>Auf den Bildschirm strecken</translation>
    </message>
    <message>
        <source>Original size</source>
        <translation>Originalgröße</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>&amp;Duration:</source>
        <translation>&amp;Dauer:</translation>
    </message>
    <message>
        <source>&amp;Order:</source>
        <translation>&amp;Reihenfolge:</translation>
    </message>
    <message>
        <source>&amp;Size:</source>
        <translation>&amp;Größe:</translation>
    </message>
    <message>
        <source>Water s&amp;peed:</source>
        <translation>Wasser&amp;tempo:</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Vorführung</translation>
    </message>
    <message>
        <source>A&amp;dd…</source>
        <translation>Hin&amp;zufügen…</translation>
    </message>
    <message>
        <source>Re&amp;move</source>
        <translation>Ent&amp;fernen</translation>
    </message>
    <message>
        <source>Music</source>
        <translation>Musik</translation>
    </message>
    <message>
        <source>S&amp;tandard windows</source>
        <translation>S&amp;tandardfenster</translation>
    </message>
    <message>
        <source>From a form definition &amp;file:</source>
        <translation>Aus einer Formulardefinitions&amp;datei:</translation>
    </message>
    <message>
        <source>…</source>
        <translation>…</translation>
    </message>
    <message>
        <source>Configuration Windows</source>
        <translation>Konfigurationsfenster</translation>
    </message>
    <message>
        <source>Save &amp;as:</source>
        <translation>Speichern &amp;unter:</translation>
    </message>
    <message>
        <source>&amp;Make</source>
        <translation>&amp;Erstellen</translation>
    </message>
    <message>
        <source>Add Pictures</source>
        <translation>Bilder hinzufügen</translation>
    </message>
    <message>
        <source>Pictures and projects (*.cvp *.jpg *.jpeg *.bmp *.gif *.png *.webp);;All files (*)</source>
        <translation>Bilder und Projekte (*.cvp *.jpg *.jpeg *.bmp *.gif *.png *.webp);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Add Music</source>
        <translation>Musik hinzufügen</translation>
    </message>
    <message>
        <source>Music (*.wav *.ogg *.mp3 *.mid *.midi *.flac)</source>
        <translation>Musik (*.wav *.ogg *.mp3 *.mid *.midi *.flac)</translation>
    </message>
    <message>
        <source>Save Screensaver</source>
        <translation>Bildschirmschoner speichern</translation>
    </message>
    <message>
        <source>Screensavers (*.scr)</source>
        <translation>Bildschirmschoner (*.scr)</translation>
    </message>
    <message>
        <source>Form Definition File</source>
        <translation>Formulardefinitionsdatei</translation>
    </message>
    <message>
        <source>Form definition files (*.cvu);;All files (*)</source>
        <translation>Formulardefinitionsdateien (*.cvu);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Choose the form definition file of the configuration windows.</source>
        <translation>Wählen Sie die Formulardefinitionsdatei der Konfigurationsfenster.</translation>
    </message>
    <message>
        <source>The screensaver engine cvsaver was not found beside cvstudio.</source>
        <translation>Die Bildschirmschoner-Engine cvsaver wurde nicht neben cvstudio gefunden.</translation>
    </message>
    <message>
        <source>The screensaver could not be made:
%1</source>
        <translation>Der Bildschirmschoner konnte nicht erstellt werden:
%1</translation>
    </message>
    <message>
        <source>Screensaver Ready</source>
        <translation>Bildschirmschoner fertig</translation>
    </message>
    <message>
        <source>&lt;p&gt;%1 is ready.&lt;/p&gt;&lt;p&gt;Run it with &lt;tt&gt;%2 /s&lt;/tt&gt;, show its configuration windows with &lt;tt&gt;%2 /c&lt;/tt&gt;, or set it up for XScreenSaver with &lt;tt&gt;cvtool xscreensaver %2&lt;/tt&gt;.&lt;/p&gt;</source>
        <translation>&lt;p&gt;%1 ist fertig.&lt;/p&gt;&lt;p&gt;Starten Sie ihn mit &lt;tt&gt;%2 /s&lt;/tt&gt;, zeigen Sie seine Konfigurationsfenster mit &lt;tt&gt;%2 /c&lt;/tt&gt; oder richten Sie ihn mit &lt;tt&gt;cvtool xscreensaver %2&lt;/tt&gt; für XScreenSaver ein.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>%1 holds no picture the show can decode</source>
        <translation>%1 enthält kein Bild, das die Vorführung dekodieren kann</translation>
    </message>
    <message>
        <source>%1 is not a picture the show can display</source>
        <translation>%1 ist kein Bild, das die Vorführung anzeigen kann</translation>
    </message>
    <message>
        <source>%1: cannot be read</source>
        <translation>%1: kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1 is not a %2 picture, whatever its name says</source>
        <translation>%1 ist kein %2-Bild, was auch immer sein Name sagt</translation>
    </message>
    <message>
        <source> (put the sound beside the project, or clear its Water sound)</source>
        <translation> (legen Sie den Ton neben das Projekt oder leeren Sie sein Wassergeräusch)</translation>
    </message>
    <message>
        <source>The screensaver was not made:
%1

Remove these from the list or replace them.</source>
        <translation>Der Bildschirmschoner wurde nicht erstellt:
%1

Entfernen Sie diese aus der Liste oder ersetzen Sie sie.</translation>
    </message>
    <message>
        <source>%1 (%2 x %3)</source>
        <translation>%1 (%2 x %3)</translation>
    </message>
    <message>
        <source>&lt;p&gt;Sounds:&lt;br&gt;%1&lt;/p&gt;</source>
        <translation>&lt;p&gt;Töne:&lt;br&gt;%1&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Slow to show, over %1 pixels on a side (shrink them for a smoother show):&lt;br&gt;%2&lt;/p&gt;</source>
        <translation>&lt;p&gt;Langsam in der Anzeige, über %1 Pixel an einer Seite (verkleinern Sie sie für eine flüssigere Vorführung):&lt;br&gt;%2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Smooth</source>
        <translation>Weich</translation>
    </message>
    <message>
        <source>Classic (as older screensavers, less processor work)</source>
        <translation>Klassisch (wie ältere Bildschirmschoner, weniger Prozessorlast)</translation>
    </message>
    <message>
        <source>Water &amp;quality:</source>
        <translation>Wasser&amp;qualität:</translation>
    </message>
</context>
<context>
    <name>cv::studio::MaskCanvas</name>
    <message>
        <source>Fill selection</source>
        <translation>Auswahl füllen</translation>
    </message>
    <message>
        <source>Erase selection</source>
        <translation>Auswahl radieren</translation>
    </message>
</context>
<context>
    <name>cv::studio::ParameterPanel</name>
    <message>
        <source>Wave layer %1</source>
        <translation>Wellenebene %1</translation>
    </message>
    <message>
        <source> px</source>
        <translation> px</translation>
    </message>
    <message>
        <source>The largest displacement of the water, in pixels of the picture</source>
        <translation>Die größte Auslenkung des Wassers, in Pixeln des Bildes</translation>
    </message>
    <message>
        <source>Wave cycles over the height of the picture</source>
        <translation>Wellenperioden über die Höhe des Bildes</translation>
    </message>
    <message>
        <source>°</source>
        <translation>°</translation>
    </message>
    <message>
        <source>How far the waves move each frame at 100 % speed, in degrees of a cycle</source>
        <translation>Wie weit sich die Wellen bei 100 % Tempo je Einzelbild bewegen, in Grad einer Periode</translation>
    </message>
    <message>
        <source>Down (forward)</source>
        <translation>Abwärts (vorwärts)</translation>
    </message>
    <message>
        <source>Up (backward)</source>
        <translation>Aufwärts (rückwärts)</translation>
    </message>
    <message>
        <source>The way the waves travel through the layer</source>
        <translation>Die Richtung, in der die Wellen durch die Ebene laufen</translation>
    </message>
    <message>
        <source>Sideways</source>
        <translation>Seitwärts</translation>
    </message>
    <message>
        <source>Up and down</source>
        <translation>Auf und ab</translation>
    </message>
    <message>
        <source>Perspective</source>
        <translation>Perspektive</translation>
    </message>
    <message>
        <source>Waves grow and lengthen from the top of the layer to its bottom, as water seen from the shore</source>
        <translation>Die Wellen werden vom oberen zum unteren Rand der Ebene höher und länger, wie Wasser vom Ufer aus gesehen</translation>
    </message>
    <message>
        <source>Degrees in one wave cycle of the up and down motion; 360 is a plain wave</source>
        <translation>Grad in einer Wellenperiode der Auf-und-ab-Bewegung; 360 ist eine einfache Welle</translation>
    </message>
    <message>
        <source>Each column of the layer is shifted up by a random 0 to this many rows minus one; 0 is none</source>
        <translation>Jede Spalte der Ebene wird um zufällig 0 bis so viele Zeilen weniger eine nach oben verschoben; 0 verschiebt nicht</translation>
    </message>
    <message>
        <source>Amplitude:</source>
        <translation>Amplitude:</translation>
    </message>
    <message>
        <source>Cycles:</source>
        <translation>Perioden:</translation>
    </message>
    <message>
        <source>Phase step:</source>
        <translation>Phasenschritt:</translation>
    </message>
    <message>
        <source>Direction:</source>
        <translation>Richtung:</translation>
    </message>
    <message>
        <source>Motion:</source>
        <translation>Bewegung:</translation>
    </message>
    <message>
        <source>Cycle length:</source>
        <translation>Periodenlänge:</translation>
    </message>
    <message>
        <source>Jitter:</source>
        <translation>Zittern:</translation>
    </message>
    <message>
        <source>Wave Layer</source>
        <translation>Wellenebene</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Ohne</translation>
    </message>
    <message>
        <source>Number of flakes or drops (at most 1000)</source>
        <translation>Anzahl der Flocken oder Tropfen (höchstens 1000)</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>How fast the flakes or drops fall</source>
        <translation>Wie schnell die Flocken oder Tropfen fallen</translation>
    </message>
    <message>
        <source>The direction the rain falls in; 90° is straight down</source>
        <translation>Die Richtung, in die der Regen fällt; 90° ist senkrecht nach unten</translation>
    </message>
    <message>
        <source>Length of the drops in tenths: 10 is the normal length</source>
        <translation>Länge der Tropfen in Zehnteln: 10 ist die normale Länge</translation>
    </message>
    <message>
        <source>Weather:</source>
        <translation>Wetter:</translation>
    </message>
    <message>
        <source>Count:</source>
        <translation>Anzahl:</translation>
    </message>
    <message>
        <source>Falling speed:</source>
        <translation>Fallgeschwindigkeit:</translation>
    </message>
    <message>
        <source>Rain angle:</source>
        <translation>Regenwinkel:</translation>
    </message>
    <message>
        <source>Drop length:</source>
        <translation>Tropfenlänge:</translation>
    </message>
    <message>
        <source>Weather</source>
        <translation>Wetter</translation>
    </message>
    <message>
        <source>The caption of the picture&apos;s thumbnail in the configuration window</source>
        <translation>Die Beschriftung des Vorschaubilds im Konfigurationsfenster</translation>
    </message>
    <message>
        <source>no sound</source>
        <translation>kein Ton</translation>
    </message>
    <message>
        <source>The file name of the looping water sound; the sound file travels in the screensaver beside the project</source>
        <translation>Der Dateiname des Wassergeräuschs, das in einer Schleife läuft; die Tondatei reist im Bildschirmschoner neben dem Projekt mit</translation>
    </message>
    <message>
        <source>…</source>
        <translation>…</translation>
    </message>
    <message>
        <source>Choose a sound file</source>
        <translation>Tondatei wählen</translation>
    </message>
    <message>
        <source>The speed of the animation. A picture project does not store it: it is the screensaver&apos;s speed, which Make Screensaver takes over</source>
        <translation>Das Tempo der Animation. Ein Bildprojekt speichert es nicht: Es ist das Tempo des Bildschirmschoners, das „Bildschirmschoner erstellen“ übernimmt</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Beschreibung:</translation>
    </message>
    <message>
        <source>Water sound:</source>
        <translation>Wassergeräusch:</translation>
    </message>
    <message>
        <source>Speed:</source>
        <translation>Tempo:</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Projekt</translation>
    </message>
    <message>
        <source>%1 of layer %2</source>
        <translation>%1 der Ebene %2</translation>
    </message>
    <message>
        <source>Amplitude</source>
        <translation>Amplitude</translation>
    </message>
    <message>
        <source>Cycles</source>
        <translation>Perioden</translation>
    </message>
    <message>
        <source>Phase step</source>
        <translation>Phasenschritt</translation>
    </message>
    <message>
        <source>Cycle length</source>
        <translation>Periodenlänge</translation>
    </message>
    <message>
        <source>Jitter</source>
        <translation>Zittern</translation>
    </message>
    <message>
        <source>Direction of layer %1</source>
        <translation>Richtung der Ebene %1</translation>
    </message>
    <message>
        <source>Sideways motion</source>
        <translation>Seitwärtsbewegung</translation>
    </message>
    <message>
        <source>Up and down motion</source>
        <translation>Auf-und-ab-Bewegung</translation>
    </message>
    <message>
        <source>Weather count</source>
        <translation>Wetter: Anzahl</translation>
    </message>
    <message>
        <source>Falling speed</source>
        <translation>Fallgeschwindigkeit</translation>
    </message>
    <message>
        <source>Rain angle</source>
        <translation>Regenwinkel</translation>
    </message>
    <message>
        <source>Drop length</source>
        <translation>Tropfenlänge</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Water sound</source>
        <translation>Wassergeräusch</translation>
    </message>
    <message>
        <source>Water Sound</source>
        <translation>Wassergeräusch</translation>
    </message>
    <message>
        <source>Sounds (*.wav *.ogg *.mp3 *.flac);;All files (*)</source>
        <translation>Töne (*.wav *.ogg *.mp3 *.flac);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Set the layer&apos;s waves to named values (one undo step)</source>
        <translation>Die Wellen der Ebene auf benannte Werte setzen (ein Schritt zum Rückgängigmachen)</translation>
    </message>
    <message>
        <source>Save…</source>
        <translation>Speichern…</translation>
    </message>
    <message>
        <source>Keep the layer&apos;s waves as a preset of your own</source>
        <translation>Die Wellen der Ebene als eigene Vorlage behalten</translation>
    </message>
    <message>
        <source>Preset:</source>
        <translation>Vorlage:</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>Vorlage speichern</translation>
    </message>
    <message>
        <source>Name of the preset:</source>
        <translation>Name der Vorlage:</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Auswählen…</translation>
    </message>
    <message>
        <source>Preset %1 on layer %2</source>
        <translation>Vorlage %1 auf Ebene %2</translation>
    </message>
    <message>
        <source>Paste waves into layer %1</source>
        <translation>Wellen in Ebene %1 einfügen</translation>
    </message>
</context>
<context>
    <name>cv::studio::StudioWindow</name>
    <message>
        <source>Share of the picture in each wave layer</source>
        <translation>Anteil des Bildes an jeder Wellenebene</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>%1, %2 — no layer</source>
        <translation>%1, %2 — keine Ebene</translation>
    </message>
    <message>
        <source>%1, %2 — layer %3</source>
        <translation>%1, %2 — Ebene %3</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>Ö&amp;ffnen…</translation>
    </message>
    <message>
        <source>Open a picture to start a project, or a picture project</source>
        <translation>Ein Bild öffnen, um ein Projekt zu beginnen, oder ein Bildprojekt</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Save &amp;As…</source>
        <translation>Speichern &amp;unter…</translation>
    </message>
    <message>
        <source>&amp;Make Screensaver…</source>
        <translation>Bildschirmschoner &amp;erstellen…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>&amp;Vergrößern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>&amp;Fit in Window</source>
        <translation>In Fenster ein&amp;passen</translation>
    </message>
    <message>
        <source>&amp;Actual Size (100 %)</source>
        <translation>&amp;Originalgröße (100 %)</translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>&amp;Abspielen</translation>
    </message>
    <message>
        <source>Play or pause the live water</source>
        <translation>Das bewegte Wasser abspielen oder anhalten</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>&amp;Full-Screen Preview</source>
        <translation>&amp;Vollbildvorschau</translation>
    </message>
    <message>
        <source>Show the project as the screensaver shows it, on the whole screen</source>
        <translation>Das Projekt so zeigen, wie es der Bildschirmschoner zeigt, auf dem ganzen Bildschirm</translation>
    </message>
    <message>
        <source>Preview &amp;Beside the Editor</source>
        <translation>Vorschau &amp;neben dem Editor</translation>
    </message>
    <message>
        <source>Preview &amp;Over the Editor</source>
        <translation>Vorschau &amp;über dem Editor</translation>
    </message>
    <message>
        <source>&amp;No Preview</source>
        <translation>&amp;Keine Vorschau</translation>
    </message>
    <message>
        <source>&amp;Brush</source>
        <translation>&amp;Pinsel</translation>
    </message>
    <message>
        <source>Paint the layer with a round brush</source>
        <translation>Die Ebene mit einem runden Pinsel malen</translation>
    </message>
    <message>
        <source>&amp;Eraser</source>
        <translation>&amp;Radierer</translation>
    </message>
    <message>
        <source>Take pixels out of every layer</source>
        <translation>Pixel aus jeder Ebene entfernen</translation>
    </message>
    <message>
        <source>&amp;Polygon</source>
        <translation>P&amp;olygon</translation>
    </message>
    <message>
        <source>Click the corners; double-click, Enter or a click on the first corner fills the shape</source>
        <translation>Die Ecken anklicken; ein Doppelklick, die Eingabetaste oder ein Klick auf die erste Ecke füllt die Form</translation>
    </message>
    <message>
        <source>&amp;Rectangle</source>
        <translation>R&amp;echteck</translation>
    </message>
    <message>
        <source>Drag to fill a rectangle</source>
        <translation>Ziehen, um ein Rechteck zu füllen</translation>
    </message>
    <message>
        <source>&amp;Fill</source>
        <translation>&amp;Füllen</translation>
    </message>
    <message>
        <source>Fill the pixels of a colour similar to the clicked one</source>
        <translation>Die Pixel füllen, deren Farbe der angeklickten ähnelt</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Werkzeuge</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Water</source>
        <translation>Wa&amp;sser</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About cvstudio</source>
        <translation>Ü&amp;ber cvstudio</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Werkzeuge</translation>
    </message>
    <message>
        <source>Tool Options</source>
        <translation>Werkzeugoptionen</translation>
    </message>
    <message>
        <source>The wave layer the tools paint (keys 1 to 4; 0 for none)</source>
        <translation>Die Wellenebene, auf der die Werkzeuge malen (Tasten 1 bis 4; 0 für keine)</translation>
    </message>
    <message>
        <source>No layer</source>
        <translation>Keine Ebene</translation>
    </message>
    <message>
        <source>Layer %1</source>
        <translation>Ebene %1</translation>
    </message>
    <message>
        <source>Layer:</source>
        <translation>Ebene:</translation>
    </message>
    <message>
        <source> px</source>
        <translation> px</translation>
    </message>
    <message>
        <source>Brush radius in pixels of the picture ([ and ] change it)</source>
        <translation>Pinselradius in Pixeln des Bildes ([ und ] ändern ihn)</translation>
    </message>
    <message>
        <source> Radius:</source>
        <translation> Radius:</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>How far a colour may differ from the clicked one and still be filled</source>
        <translation>Wie weit eine Farbe von der angeklickten abweichen darf und trotzdem gefüllt wird</translation>
    </message>
    <message>
        <source> Tolerance:</source>
        <translation> Toleranz:</translation>
    </message>
    <message>
        <source>Contiguous</source>
        <translation>Zusammenhängend</translation>
    </message>
    <message>
        <source>Fill only the connected area around the click; off: every similar pixel of the picture</source>
        <translation>Nur die zusammenhängende Fläche um den Klick füllen; aus: jedes ähnliche Pixel des Bildes</translation>
    </message>
    <message>
        <source>Opacity of the layer colours over the picture</source>
        <translation>Deckkraft der Ebenenfarben über dem Bild</translation>
    </message>
    <message>
        <source> Overlay:</source>
        <translation> Überlagerung:</translation>
    </message>
    <message>
        <source>Water</source>
        <translation>Wasser</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>%1[*] — cvstudio</source>
        <translation>%1[*] — cvstudio</translation>
    </message>
    <message>
        <source>cvstudio</source>
        <translation>cvstudio</translation>
    </message>
    <message>
        <source>layer %1: %2</source>
        <translation>Ebene %1: %2</translation>
    </message>
    <message>
        <source>no water painted</source>
        <translation>kein Wasser gemalt</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Cannot open %1:
%2</source>
        <translation>%1 kann nicht geöffnet werden:
%2</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation>%1 gespeichert</translation>
    </message>
    <message>
        <source>Save Picture Project</source>
        <translation>Bildprojekt speichern</translation>
    </message>
    <message>
        <source>Picture projects (*.cvp)</source>
        <translation>Bildprojekte (*.cvp)</translation>
    </message>
    <message>
        <source>Save Changes?</source>
        <translation>Änderungen speichern?</translation>
    </message>
    <message>
        <source>The project “%1” has changes that are not saved.</source>
        <translation>Das Projekt „%1“ hat Änderungen, die nicht gespeichert sind.</translation>
    </message>
    <message>
        <source>Do you want to save them?</source>
        <translation>Möchten Sie sie speichern?</translation>
    </message>
    <message>
        <source>&amp;%1 %2</source>
        <translation>&amp;%1 %2</translation>
    </message>
    <message>
        <source>No recent files</source>
        <translation>Keine zuletzt geöffneten Dateien</translation>
    </message>
    <message>
        <source>&amp;Clear List</source>
        <translation>Liste &amp;leeren</translation>
    </message>
    <message>
        <source>Full-Screen Preview</source>
        <translation>Vollbildvorschau</translation>
    </message>
    <message>
        <source>Make Screensaver</source>
        <translation>Bildschirmschoner erstellen</translation>
    </message>
    <message>
        <source>The screensaver takes the project as it is saved. Save “%1” now?</source>
        <translation>Der Bildschirmschoner übernimmt das Projekt so, wie es gespeichert ist. „%1“ jetzt speichern?</translation>
    </message>
    <message>
        <source>Screensaver</source>
        <translation>Bildschirmschoner</translation>
    </message>
    <message>
        <source>About cvstudio</source>
        <translation>Über cvstudio</translation>
    </message>
    <message>
        <source>&lt;h3&gt;cvstudio&lt;/h3&gt;&lt;p&gt;The picture project editor of cvsaver: paint where the water moves, set its waves and the weather, and watch it live with the screensaver&apos;s own renderer.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;cvstudio&lt;/h3&gt;&lt;p&gt;Der Bildprojekt-Editor von cvsaver: Malen Sie, wo sich das Wasser bewegt, stellen Sie seine Wellen und das Wetter ein und sehen Sie es live mit dem eigenen Renderer des Bildschirmschoners.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&amp;Copy Layer Waves</source>
        <translation>Wellen der Ebene &amp;kopieren</translation>
    </message>
    <message>
        <source>Copy the current layer&apos;s wave settings, to paste into another layer or project</source>
        <translation>Die Welleneinstellungen der aktuellen Ebene kopieren, um sie in eine andere Ebene oder ein anderes Projekt einzufügen</translation>
    </message>
    <message>
        <source>&amp;Paste Layer Waves</source>
        <translation>Wellen in Ebene &amp;einfügen</translation>
    </message>
    <message>
        <source>The clipboard holds no layer&apos;s wave settings</source>
        <translation>Die Zwischenablage enthält keine Welleneinstellungen einer Ebene</translation>
    </message>
    <message>
        <source>Rectangle &amp;Select</source>
        <translation>Rechteck&amp;auswahl</translation>
    </message>
    <message>
        <source>Drag to select a rectangle, also from outside the picture; Shift adds, Ctrl subtracts, both intersect</source>
        <translation>Ziehen, um ein Rechteck auszuwählen, auch von außerhalb des Bildes; Umschalt fügt hinzu, Strg zieht ab, beide bilden die Schnittmenge</translation>
    </message>
    <message>
        <source>&amp;Lasso</source>
        <translation>&amp;Lasso</translation>
    </message>
    <message>
        <source>Drag around an area, or click its corners; Shift adds, Ctrl subtracts, both intersect</source>
        <translation>Um eine Fläche herum ziehen oder ihre Ecken anklicken; Umschalt fügt hinzu, Strg zieht ab, beide bilden die Schnittmenge</translation>
    </message>
    <message>
        <source>Magic &amp;Wand</source>
        <translation>&amp;Zauberstab</translation>
    </message>
    <message>
        <source>Select the pixels of a colour near the clicked one (Tolerance, Contiguous); Shift adds, Ctrl subtracts, both intersect</source>
        <translation>Die Pixel einer Farbe nahe der angeklickten auswählen (Toleranz, Zusammenhängend); Umschalt fügt hinzu, Strg zieht ab, beide bilden die Schnittmenge</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alles auswählen</translation>
    </message>
    <message>
        <source>Select &amp;None</source>
        <translation>Auswahl auf&amp;heben</translation>
    </message>
    <message>
        <source>&amp;Invert Selection</source>
        <translation>Auswahl &amp;umkehren</translation>
    </message>
    <message>
        <source>&amp;Grow Selection…</source>
        <translation>Auswahl &amp;vergrößern…</translation>
    </message>
    <message>
        <source>Grow Selection</source>
        <translation>Auswahl vergrößern</translation>
    </message>
    <message>
        <source>Grow by (pixels):</source>
        <translation>Vergrößern um (Pixel):</translation>
    </message>
    <message>
        <source>S&amp;hrink Selection…</source>
        <translation>Auswahl verk&amp;leinern…</translation>
    </message>
    <message>
        <source>Shrink Selection</source>
        <translation>Auswahl verkleinern</translation>
    </message>
    <message>
        <source>Shrink by (pixels):</source>
        <translation>Verkleinern um (Pixel):</translation>
    </message>
    <message>
        <source>&amp;Fill Selection with Layer</source>
        <translation>Auswahl mit Ebene &amp;füllen</translation>
    </message>
    <message>
        <source>&amp;Erase Selection</source>
        <translation>Auswahl &amp;radieren</translation>
    </message>
    <message>
        <source>E&amp;xport Mask…</source>
        <translation>Maske e&amp;xportieren…</translation>
    </message>
    <message>
        <source>Write the mask as an 8-bit PNG of layer codes (0 no layer, 1 to 4)</source>
        <translation>Die Maske als 8-Bit-PNG aus Ebenen-Codes schreiben (0 keine Ebene, 1 bis 4)</translation>
    </message>
    <message>
        <source>&amp;Import Mask…</source>
        <translation>Maske &amp;importieren…</translation>
    </message>
    <message>
        <source>Read the mask from an 8-bit PNG of layer codes of the picture&apos;s size</source>
        <translation>Die Maske aus einem 8-Bit-PNG aus Ebenen-Codes in der Größe des Bildes lesen</translation>
    </message>
    <message>
        <source>&amp;Select</source>
        <translation>&amp;Auswahl</translation>
    </message>
    <message>
        <source>&amp;Manual</source>
        <translation>&amp;Handbuch</translation>
    </message>
    <message>
        <source>Layers</source>
        <translation>Ebenen</translation>
    </message>
    <message>
        <source>Opened</source>
        <translation>Geöffnet</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Export Mask</source>
        <translation>Maske exportieren</translation>
    </message>
    <message>
        <source>Mask written to %1</source>
        <translation>Maske nach %1 geschrieben</translation>
    </message>
    <message>
        <source>Import mask</source>
        <translation>Maske importieren</translation>
    </message>
    <message>
        <source>Import Mask</source>
        <translation>Maske importieren</translation>
    </message>
    <message>
        <source>Cannot import %1:
%2</source>
        <translation>%1 kann nicht importiert werden:
%2</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG-Bilder (*.png)</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Making a screensaver&lt;/h2&gt;&lt;ol&gt;&lt;li&gt;Open a photo (File ▸ Open, or drop it on the window).&lt;/li&gt;&lt;li&gt;Choose a layer (keys 1 to 4, the Layer box or the Water panel&apos;s tabs) and mark where the water moves: paint it, or select it and fill the selection.&lt;/li&gt;&lt;li&gt;Set the waves in the Water panel, or pick a preset; watch the preview.&lt;/li&gt;&lt;li&gt;Save the project (Ctrl+S), then File ▸ Make Screensaver (Ctrl+M).&lt;/li&gt;&lt;/ol&gt;&lt;p&gt;Single keys act while the canvas has the keyboard (click it).&lt;/p&gt;</source>
        <translation>&lt;h2&gt;Einen Bildschirmschoner erstellen&lt;/h2&gt;&lt;ol&gt;&lt;li&gt;Ein Foto öffnen (Datei ▸ Öffnen, oder es auf das Fenster ziehen).&lt;/li&gt;&lt;li&gt;Eine Ebene wählen (Tasten 1 bis 4, das Feld „Ebene“ oder die Reiter der Wasser-Leiste) und markieren, wo sich das Wasser bewegt: malen, oder auswählen und die Auswahl füllen.&lt;/li&gt;&lt;li&gt;Die Wellen in der Wasser-Leiste einstellen oder eine Vorlage wählen; die Vorschau beobachten.&lt;/li&gt;&lt;li&gt;Das Projekt speichern (Strg+S), dann Datei ▸ Bildschirmschoner erstellen (Strg+M).&lt;/li&gt;&lt;/ol&gt;&lt;p&gt;Einzelne Tasten wirken, solange die Zeichenfläche die Tastatur hat (klicken Sie sie an).&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Tools&lt;/h3&gt;&lt;table cellpadding=3&gt;</source>
        <translation>&lt;h3&gt;Werkzeuge&lt;/h3&gt;&lt;table cellpadding=3&gt;</translation>
    </message>
    <message>
        <source>&lt;/table&gt;&lt;p&gt;With the selection tools Shift adds to the selection, Ctrl subtracts, Shift+Ctrl intersects.&lt;/p&gt;&lt;h3&gt;Keys&lt;/h3&gt;&lt;table cellpadding=3&gt;</source>
        <translation>&lt;/table&gt;&lt;p&gt;Bei den Auswahlwerkzeugen fügt Umschalt zur Auswahl hinzu, Strg zieht ab, Umschalt+Strg bildet die Schnittmenge.&lt;/p&gt;&lt;h3&gt;Tasten&lt;/h3&gt;&lt;table cellpadding=3&gt;</translation>
    </message>
    <message>
        <source>cvstudio Manual</source>
        <translation>cvstudio-Handbuch</translation>
    </message>
    <message>
        <source>&amp;Smooth Water</source>
        <translation>&amp;Weiches Wasser</translation>
    </message>
    <message>
        <source>Preview and make the screensaver with smooth water (sub-pixel waves kept to their layers); off: the classic water of older screensavers</source>
        <translation>Vorschau und Bildschirmschoner mit weichem Wasser (Wellen feiner als ein Pixel, in ihren Ebenen gehalten); aus: das klassische Wasser älterer Bildschirmschoner</translation>
    </message>
</context>
</TS>
