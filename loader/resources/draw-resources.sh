#!/usr/bin/env bash
# Draws the loader's pictures with ImageMagick. The PNGs are committed; run this again only to change them.
# The layout is fixed by the app: drop area at 812,40 (162x55), browse button at 812,156 (162x35).
# Rectangles are given by their first and last pixel, so the drop area is 812,40 973,94; its frame
# is drawn without anti-aliasing, which would spread it a pixel beyond the area the hover picture covers.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
im=/usr/bin/convert
bold="$here/Inconsolata-Bold.ttf"
sans=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
sansb=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# Window background, 1024x768: a dark night-blue field with the brand on the left and the logo panel on the right.
"$im" -size 1024x768 gradient:'#101b2e'-'#070b14' \
  \( -size 1024x768 radial-gradient:'#1d3557'-none -alpha set -channel A -evaluate multiply 0.55 +channel \) \
  -geometry -260-220 -composite \
  -fill '#0c1424' -stroke '#23324d' -strokewidth 1 -draw 'roundrectangle 790,18 996,250 10,10' \
  -stroke none -fill '#5a6a86' -font "$sans" -pointsize 11 -annotate +812+33 'YOUR LOGO' \
  -fill '#0f1b30' -stroke '#3b5480' -strokewidth 1 \
  +antialias -draw 'stroke-dasharray 4 3 rectangle 812,40 973,94' -antialias \
  -stroke none -fill '#4d5f80' -font "$sans" -pointsize 12 -gravity northwest -annotate +845+62 'Drop a picture' \
  -fill '#5a6a86' -font "$sans" -pointsize 11 -annotate +845+118 'or choose a file' \
  -fill '#e8a33d' -draw 'roundrectangle 812,156 974,191 5,5' \
  -fill '#1a1206' -font "$sansb" -pointsize 14 -annotate +855+166 'Browse...' \
  -fill '#5a6a86' -font "$sans" -pointsize 10 -annotate +812+206 'PNG, JPEG, GIF, TIFF, BMP' \
  -annotate +812+220 'Fitted into 162 x 55 pixels' \
  -fill '#e8a33d' -draw 'circle 72,86 72,100' -fill '#101b2e' -draw 'circle 72,86 72,93' \
  -fill '#f2f4f8' -font "$bold" -pointsize 34 -annotate +98+66 'BRENNEX ORVELLUM' \
  -fill '#8b9bb8' -font "$sans" -pointsize 15 -annotate +100+110 'Logo loader for the Orvellum screen saver' \
  -fill '#1c2a44' -draw 'rectangle 100,140 700,141' \
  -fill '#c7cfdd' -font "$sans" -pointsize 14 \
  -annotate +100+168 '1.  Drop your company logo on the panel at the right,' \
  -annotate +126+190 'or press Browse to pick a picture file.' \
  -annotate +100+222 '2.  The logo is scaled to fit and appears on the screen saver' \
  -annotate +126+244 'the next time it starts.' \
  -annotate +100+276 '3.  Press the small cross to take the logo off again.' \
  -fill '#3f4e6b' -font "$sans" -pointsize 11 -annotate +40+736 'Brennex Orvellum  -  version 1.0' \
  -gravity southeast -annotate +40+22 'brennex.example' \
  -alpha off -depth 8 -strip "$here/orvellum-bg.png"

# Remove icon, 32x32: a white cross on transparency; the app draws it at 15x15 on a black square.
"$im" -size 32x32 xc:none -stroke white -strokewidth 5 \
  -draw 'stroke-linecap round line 7,7 25,25' -draw 'stroke-linecap round line 25,7 7,25' -strip "$here/remove-icon.png"

# Hover picture, 162x55: the drop area lit up while the pointer is over it.
mkdir -p "$here/data/image"
"$im" -size 162x55 gradient:'#2a4a7e'-'#1b3158' \
  -fill none -stroke '#e8a33d' -strokewidth 2 -draw 'rectangle 1,1 160,53' \
  -stroke none -fill '#f5c77e' -font "$sansb" -pointsize 12 -gravity center -annotate +0+0 'Release to upload' \
  -alpha off -depth 8 -strip "$here/data/image/drop-image-active.png"
