<?xml version="1.0" encoding="utf-8"?>
<!--
  Shows a converted feed document as a page to read: the feed's name and
  site, each entry with its title as a link (or the start of its text when it
  has none), its date in local time, its authors, its picture, its article as
  HTML that has been made safe, a player and a download link for each
  enclosure, and its categories.

  Everything in the document is data: titles, authors and categories go out
  through xsl:value-of (escaped), descriptions only through page:html (the
  program's sanitizer), an Href becomes a link only when it is http(s) or a
  plain relative reference, enclosures and pictures only when page:weblink
  or page:picture vouch for their address, and the page's policy forbids
  scripts.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:page="urn:vantiro:page" exclude-result-prefixes="page">
  <xsl:output method="html" encoding="utf-8" indent="no" doctype-system="about:legacy-compat"/>

  <xsl:variable name="upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>
  <xsl:variable name="lower" select="'abcdefghijklmnopqrstuvwxyz'"/>

  <xsl:variable name="name">
    <xsl:choose>
      <xsl:when test="normalize-space(/Tree/@Title) != ''"><xsl:value-of select="normalize-space(/Tree/@Title)"/></xsl:when>
      <xsl:otherwise>新闻订阅</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:variable name="updated">
    <xsl:choose>
      <xsl:when test="/Tree/@Updated != ''"><xsl:value-of select="page:date(/Tree/@Updated)"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="page:modified()"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:template match="/">
    <html lang="zh-CN">
      <head>
        <meta charset="utf-8"/>
        <meta http-equiv="Content-Security-Policy"
              content="default-src 'none'; style-src 'unsafe-inline'; img-src http: https: data:; media-src http: https:"/>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title><xsl:value-of select="$name"/></title>
        <style>
          :root { --bg: #f6f6f3; --card: #ffffff; --ink: #1f2328; --soft: #57606a; --faint: #8c959f;
                  --line: #e4e4e0; --accent: #0b63ce; --band: #17324d; }
          @media (prefers-color-scheme: dark) {
            :root { --bg: #16181b; --card: #1f2226; --ink: #e6e6e3; --soft: #b1b5ba; --faint: #80868d;
                    --line: #2e3237; --accent: #6cb0ff; --band: #0f2236; }
          }
          * { box-sizing: border-box; }
          html { -webkit-text-size-adjust: 100%; }
          body { margin: 0; background: var(--bg); color: var(--ink);
                 font-family: "Noto Sans CJK SC", "Source Han Sans SC", "PingFang SC", "Microsoft YaHei", "Noto Color Emoji", sans-serif;
                 font-size: 16px; line-height: 1.75; letter-spacing: .01em; text-rendering: optimizeLegibility; }
          a { color: var(--accent); text-decoration: none; }
          a:hover { text-decoration: underline; text-underline-offset: 3px; }
          .wrap { max-width: 760px; margin: 0 auto; padding: 0 24px; }
          header.masthead { background: var(--band); color: #f4f7fa; padding: 36px 0 28px; }
          header.masthead a, header.masthead .plain { color: #fff; }
          .kind { margin: 0 0 6px; font-size: 13px; letter-spacing: .12em; opacity: .7; }
          header h1 { margin: 0; font-size: 28px; line-height: 1.35; font-weight: 700; word-break: break-word; }
          .meta { margin: 12px 0 0; font-size: 13px; opacity: .85; display: flex; flex-wrap: wrap; gap: 4px 18px; }
          .meta .source { word-break: break-all; }
          .note { margin: 14px 0 0; padding: 8px 12px; border-radius: 6px; font-size: 13px;
                  background: rgba(255,255,255,.12); }
          main.wrap { padding-top: 28px; padding-bottom: 48px; }
          .plain { color: var(--soft); }
          .date { color: var(--faint); font-size: 13px; white-space: nowrap; }
          .date.as-written { font-style: italic; }
          .count { font-variant-numeric: tabular-nums; }
          .tag { display: inline-block; font-size: 12px; line-height: 1.6; color: var(--soft); border: 1px solid var(--line);
                 border-radius: 10px; padding: 0 8px; margin-left: 8px; vertical-align: 2px; }
          .empty { color: var(--faint); text-align: center; padding: 56px 0; }
          .desc { color: var(--ink); font-size: 16px; overflow-wrap: anywhere; }
          .desc p { margin: 0 0 .9em; }
          .desc img { max-width: 100%; height: auto; border-radius: 4px; vertical-align: middle; }
          .desc blockquote { margin: 0 0 .9em; padding: 2px 16px; border-left: 3px solid var(--line); color: var(--soft); }
          .desc pre { overflow-x: auto; padding: 12px 14px; border-radius: 6px; background: var(--bg); font-size: 14px; line-height: 1.55; }
          .desc code { font-family: "Noto Sans Mono CJK SC", "DejaVu Sans Mono", "Noto Color Emoji", monospace; font-size: .92em; }
          .desc table { border-collapse: collapse; margin: 0 0 .9em; max-width: 100%; display: block; overflow-x: auto; }
          .desc th, .desc td { border: 1px solid var(--line); padding: 4px 10px; }
          .desc h1, .desc h2, .desc h3, .desc h4, .desc h5, .desc h6 { font-size: 1.05em; margin: 1.1em 0 .5em; }
          .desc ul, .desc ol { padding-left: 1.6em; margin: 0 0 .9em; }
          .desc > :last-child { margin-bottom: 0; }
          footer { color: var(--faint); font-size: 12px; text-align: center; padding: 0 0 32px; }
          .entry { background: var(--card); border: 1px solid var(--line); border-radius: 10px;
                   padding: 20px 24px; margin: 0 0 16px;
                   /* thousands of entries: only those on screen are laid out and drawn */
                   content-visibility: auto; contain-intrinsic-size: auto 180px; }
          .entry h2 { margin: 0; font-size: 19px; line-height: 1.5; font-weight: 650; word-break: break-word; }
          .entry h2 a { color: var(--ink); }
          .entry h2 a:hover { color: var(--accent); }
          .entry .date { display: block; margin: 4px 0 0; }
          .entry .desc { margin: 12px 0 0; }
          .entry > ul { list-style: none; margin: 12px 0 0; padding: 0 0 0 14px; border-left: 2px solid var(--line); }
          .entry > ul li { margin: 6px 0; }
          .byline { display: block; margin: 2px 0 0; color: var(--soft); font-size: 13px; }
          .cover { display: block; max-width: 100%; height: auto; margin: 12px 0 0; border-radius: 6px; }
          .cover-link { display: inline-block; margin: 12px 0 0; font-size: 13px; }
          .media { margin: 12px 0 0; display: flex; flex-wrap: wrap; align-items: center; gap: 6px 14px; }
          .media audio { width: 100%; max-width: 480px; }
          .media video { width: 100%; max-height: 420px; background: #000; border-radius: 6px; }
          .download { font-size: 13px; }
          .download .size { color: var(--faint); }
          .terms { list-style: none; margin: 12px 0 0; padding: 0; display: flex; flex-wrap: wrap; gap: 6px; }
          .terms li { font-size: 12px; line-height: 1.6; color: var(--soft); border: 1px solid var(--line);
                      border-radius: 10px; padding: 0 8px; }
        </style>
      </head>
      <body>
        <header class="masthead">
          <div class="wrap">
            <xsl:if test="normalize-space(/Tree/@Title) != ''"><p class="kind">新闻订阅</p></xsl:if>
            <h1>
              <xsl:call-template name="link">
                <xsl:with-param name="href" select="/Tree/@Href"/>
                <xsl:with-param name="text" select="$name"/>
              </xsl:call-template>
            </h1>
            <p class="meta">
              <span class="count">共 <xsl:value-of select="count(/Tree/TreeNode)"/> 条</span>
              <xsl:if test="$updated != ''"><span class="updated">更新于 <xsl:value-of select="$updated"/></span></xsl:if>
              <xsl:if test="/Tree/@BaseURL != ''">
                <span class="source">来源：<xsl:call-template name="link">
                    <xsl:with-param name="href" select="/Tree/@BaseURL"/>
                    <xsl:with-param name="text" select="/Tree/@BaseURL"/>
                  </xsl:call-template></span>
              </xsl:if>
            </p>
            <xsl:if test="/Tree/@Repaired = '1'">
              <p class="note repaired">这个订阅的内容不完全规范，已尽量修复后显示，个别内容可能与原文不同。</p>
            </xsl:if>
            <xsl:if test="number(/Tree/@Omitted) &gt; 0">
              <p class="note omitted">另有 <xsl:value-of select="number(/Tree/@Omitted)"/> 条内容过多，没有收录。</p>
            </xsl:if>
          </div>
        </header>
        <main class="wrap">
          <xsl:choose>
            <xsl:when test="/Tree/TreeNode">
              <xsl:apply-templates select="/Tree/TreeNode" mode="entry"/>
            </xsl:when>
            <xsl:otherwise>
              <p class="empty">这个订阅还没有条目。</p>
            </xsl:otherwise>
          </xsl:choose>
        </main>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="TreeNode" mode="entry">
    <article class="entry">
      <h2>
        <xsl:call-template name="link">
          <xsl:with-param name="href" select="@Href"/>
          <xsl:with-param name="text" select="@Title"/>
          <xsl:with-param name="untitled" select="*[1][self::Desc]"/>
          <xsl:with-param name="class" select="'title'"/>
        </xsl:call-template>
      </h2>
      <xsl:call-template name="body"/>
    </article>
  </xsl:template>

  <xsl:template match="TreeNode">
    <li>
      <xsl:call-template name="link">
        <xsl:with-param name="href" select="@Href"/>
        <xsl:with-param name="text" select="@Title"/>
        <xsl:with-param name="untitled" select="*[1][self::Desc]"/>
        <xsl:with-param name="class" select="'title'"/>
      </xsl:call-template>
      <xsl:call-template name="body"/>
    </li>
  </xsl:template>

  <!--
    Date, authors, feed tag, newest headline, picture, description,
    enclosures, categories and inline children of an item.
  -->
  <xsl:template name="body">
    <xsl:if test="@Rss != ''"><span class="tag">订阅</span></xsl:if>
    <xsl:if test="normalize-space(@Date) != ''"><span class="{page:date-class(@Date)}"><xsl:value-of select="page:date(@Date)"/></span></xsl:if>
    <xsl:if test="normalize-space(@Author) != ''"><span class="byline">作者：<xsl:value-of select="normalize-space(@Author)"/></span></xsl:if>
    <xsl:variable name="desc" select="*[1][self::Desc]"/>
    <xsl:if test="$desc/@Title != ''">
      <p class="latest">最新：<xsl:call-template name="link">
          <xsl:with-param name="href" select="$desc/@Href"/>
          <xsl:with-param name="text" select="$desc/@Title"/>
        </xsl:call-template>
        <xsl:if test="normalize-space($desc/@Date) != ''"> <span class="{page:date-class($desc/@Date)}"><xsl:value-of select="page:date($desc/@Date)"/></span></xsl:if>
      </p>
    </xsl:if>
    <xsl:if test="normalize-space(@Image) != ''">
      <xsl:call-template name="picture">
        <xsl:with-param name="desc" select="string($desc)"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="normalize-space($desc) != ''">
      <div class="desc"><xsl:copy-of select="page:html(string($desc))"/></div>
    </xsl:if>
    <xsl:apply-templates select="Enclosure"/>
    <xsl:if test="Category[normalize-space(@Term) != '']">
      <ul class="terms">
        <xsl:for-each select="Category[normalize-space(@Term) != '']">
          <li><xsl:value-of select="normalize-space(@Term)"/></li>
        </xsl:for-each>
      </ul>
    </xsl:if>
    <xsl:if test="TreeNode">
      <ul><xsl:apply-templates select="TreeNode"/></ul>
    </xsl:if>
  </xsl:template>

  <!--
    The entry's picture, unless its article shows it already (feeds often
    name the article's first picture as the entry's). With pictures from the
    web off it is a link the reader may follow, as a picture in the article
    leaves its alternative text.
  -->
  <xsl:template name="picture">
    <xsl:param name="desc"/>
    <xsl:variable name="address" select="page:weblink(@Image)"/>
    <xsl:variable name="shown" select="page:picture(@Image)"/>
    <xsl:if test="$address != '' and not(contains($desc, $address))">
      <xsl:choose>
        <xsl:when test="$shown != ''">
          <img class="cover" src="{$shown}" alt="" loading="lazy" referrerpolicy="no-referrer"/>
        </xsl:when>
        <xsl:otherwise>
          <a class="cover-link" href="{$address}">查看图片</a>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <!--
    An enclosure the engine plays gets a player that loads nothing until the
    reader starts it; every one with a web address gets a download link.
  -->
  <xsl:template match="Enclosure">
    <xsl:variable name="src" select="page:weblink(@Href)"/>
    <xsl:if test="$src != ''">
      <xsl:variable name="player" select="page:player(@Type, $src)"/>
      <xsl:variable name="size" select="page:size(@Length)"/>
      <div class="media">
        <xsl:choose>
          <xsl:when test="$player = 'audio'">
            <audio controls="" preload="none"><source src="{$src}" type="{page:media-type(@Type, $src)}"/></audio>
          </xsl:when>
          <xsl:when test="$player = 'video'">
            <video controls="" preload="none"><source src="{$src}" type="{page:media-type(@Type, $src)}"/></video>
          </xsl:when>
        </xsl:choose>
        <a class="download" href="{$src}">
          <xsl:choose>
            <xsl:when test="$player = 'audio' or starts-with(@Type, 'audio/')">下载音频</xsl:when>
            <xsl:when test="$player = 'video' or starts-with(@Type, 'video/')">下载视频</xsl:when>
            <xsl:when test="starts-with(@Type, 'image/')">下载图片</xsl:when>
            <xsl:otherwise>下载附件</xsl:otherwise>
          </xsl:choose>
          <xsl:if test="$size != ''"><span class="size">（<xsl:value-of select="$size"/>）</span></xsl:if>
        </a>
      </div>
    </xsl:if>
  </xsl:template>

  <!--
    A link when the address is safe to follow, plain text otherwise. Without
    a text it reads the start of the description `untitled` (the entry's
    first Desc), as the tree names such an entry, then the address. The
    address is checked as the browser will read it: tabs and line breaks
    removed, surrounding spaces trimmed, letter case ignored, "\" taken as
    "/". Allowed: http:// and https://, and relative references (no scheme:
    no ":" before the first "/", "?" or "#") that do not start with "//",
    which would borrow this page's file: scheme for another host.
  -->
  <xsl:template name="link">
    <xsl:param name="href"/>
    <xsl:param name="text"/>
    <xsl:param name="class" select="''"/>
    <xsl:param name="untitled" select="/.."/>
    <xsl:variable name="h" select="translate(normalize-space(translate($href, '&#9;&#10;&#13;', '')), concat($upper, '\'), concat($lower, '/'))"/>
    <xsl:variable name="scheme" select="substring-before($h, ':')"/>
    <xsl:variable name="safe" select="$h != '' and (starts-with($h, 'http://') or starts-with($h, 'https://')
        or (not(starts-with($h, '//'))
            and (not(contains($h, ':')) or contains($scheme, '/') or contains($scheme, '?') or contains($scheme, '#'))))"/>
    <xsl:variable name="label">
      <xsl:choose>
        <xsl:when test="normalize-space($text) != ''"><xsl:value-of select="$text"/></xsl:when>
        <xsl:otherwise>
          <xsl:variable name="caption" select="page:caption('', string($untitled))"/>
          <xsl:choose>
            <xsl:when test="$caption != ''"><xsl:value-of select="$caption"/></xsl:when>
            <xsl:when test="$href != ''"><xsl:value-of select="$href"/></xsl:when>
            <xsl:otherwise>（无标题）</xsl:otherwise>
          </xsl:choose>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$safe">
        <a href="{$href}" class="{$class}"><xsl:value-of select="$label"/></a>
      </xsl:when>
      <xsl:otherwise>
        <span class="{$class} plain"><xsl:value-of select="$label"/></span>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
