/musik/Café.mp3
/musik/„Hymne“ €.mp3
/musik/GrÃ¼ÃŸe.mp3
/m/í²€À¯ğ‚€é
