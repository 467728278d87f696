/i]ïÿÿÿÿikï»¿/musuÿÿikï»¿/muŸ(e.‚€é
