typeswitch (cast as xs:decimal ("1.5")) case $n as numeric return -$n mod 2 default return ();
(3 to 1) sort by (. empty least), substring(concat("a", "b"), 1, 1), sum(distinct-values((1, 1)))
